#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"

#include "platform/scriptruntime/ScriptCorlib.h"

namespace sc_test
{
void SetupCoroutine::InvokeMoveNext(script::IEnumerator enumerator, void* result)
{
    ++MoveNextCalls();
    *static_cast<uint8_t*>(result) = enumerator.MoveNext() ? 1 : 0;
}

int& MoveNextCalls()
{
    static int calls = 0;
    return calls;
}

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

void Reset()
{
    Trace().clear();
}

script::IEnumerator YieldOnce(std::string tag, script::Object* value)
{
    Trace().push_back(tag + "0");
    co_yield value;
    Trace().push_back(tag + "1");
}

script::IEnumerator YieldNull(std::string tag, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Trace().push_back(tag + std::to_string(i));
        co_yield nullptr;
    }
}

script::IEnumerator YieldNested(std::string tag, script::IEnumerator nested)
{
    Trace().push_back(tag + "0");
    co_yield nested;
    Trace().push_back(tag + "1");
}

script::IEnumerator RaiseAtOnce()
{
    script::RaiseInvalidOperation("step failed");
    co_return;
}
} // namespace sc_test
