#pragma once

// Test-only object classes and a fixture that brings the object model up and
// down around each test.

#include <gtest/gtest.h>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Object.h"

// A concrete class that records its life.
class TestObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestObject)
public:
    explicit TestObject(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : EditorExtension(label, mode)
    {
    }
    ~TestObject() override;
    void CleanupOnDestroy() override;

    static int s_Destructed;
    static int s_CleanedUp;
    static int s_IdAtCleanup;
    static void (*s_OnCleanup)(TestObject*);
};

class DerivedTestObject : public TestObject
{
    DECLARE_OBJECT_CLASS(DerivedTestObject)
public:
    using TestObject::TestObject;
};

class AbstractTestObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(AbstractTestObject)
public:
    using EditorExtension::EditorExtension;
};

// Registers the test classes (ids 300-302).
void RegisterTestObjectClasses();

class ObjectModelTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
