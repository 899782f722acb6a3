/*
 * Brings the object system up around a test and empties it again afterwards, with two static
 * counters that show how far each destruction got. Cleanup counts first and then calls an optional
 * hook, so a test can inspect the object before its destructor runs.
 */
#include "tests/Runtime/Objects/ObjectTestSupport.h"

int TestObject::s_Destructed = 0;
int TestObject::s_CleanedUp = 0;
int TestObject::s_IdAtCleanup = 0;
void (*TestObject::s_OnCleanup)(TestObject*) = nullptr;

TestObject::~TestObject()
{
    ++s_Destructed;
}

void TestObject::CleanupOnDestroy()
{
    ++s_CleanedUp;
    s_IdAtCleanup = GetInstanceID();
    if (s_OnCleanup)
        s_OnCleanup(this);
}

void RegisterTestObjectClasses()
{
    EditorExtension::RegisterClass();
    RegisterObjectClass<TestObject, EditorExtension>("TestObject", "", 300, false);
    RegisterObjectClass<DerivedTestObject, TestObject>("DerivedTestObject", "", 301, false, true);
    RegisterObjectClass<AbstractTestObject, EditorExtension>("AbstractTestObject", "", 302, true);
}

void ObjectModelTest::SetUp()
{
    InitializeObjectSystem();
    RegisterTestObjectClasses();
    TypeRegistry::Initialize();
    TestObject::s_Destructed = 0;
    TestObject::s_CleanedUp = 0;
    TestObject::s_OnCleanup = nullptr;
}

void ObjectModelTest::TearDown()
{
    dynamic_array<Object*> live(kMemTempAlloc);
    // Collected in full before the first destruction, so destroying objects can't change the set
    // being searched.
    Object::FindAllDerivedObjects(TypeOf<Object>(), live, false);
    for (Object* o : live)
        DestroySingleObject(o);
    CleanupObjectSystem();
}
