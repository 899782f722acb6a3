#pragma once

// The run program's report: a delegate subclass that prints what the player
// loaded (the global managers, the first scene's hierarchy) once the engine
// runs with graphics, the progress of the vsyncs, and a closing line after
// the shutdown. Registered as a delegate override under
// "ZazavRunReportController".

void RegisterRunReportController();
