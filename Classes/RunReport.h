#pragma once

// The run program's report: a delegate subclass that prints what the player
// loaded (the global managers, the first scene's hierarchy) once the engine
// runs with graphics, the progress of the vsyncs, and a closing line after
// the shutdown. Registered as a delegate override under
// "ZazavRunReportController".

void RegisterRunReportController();

// The status the game's own quit ends the process with: 0 without a check,
// else what the check answers (main's check of the run: 1 when a debug
// check of the run failed, after saying why).
void SetRunQuitStatusCheck(int (*check)());
