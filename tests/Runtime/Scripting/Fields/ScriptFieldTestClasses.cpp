/*
 * Describes the C++ test classes to the script runtime as managed classes, spread over two images.
 * RegisterScriptFieldTestImage hands over one registrar per image: one adds the callback interface
 * to the engine image, the other fills the test image with the scripts, nested classes, enums and
 * value types the suites transfer. The test registrar opens the engine image first, since its
 * classes build on types from there. Callbacks of the registered classes append to the single list
 * behind Calls, which the fixture clears for each test.
 */
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"

#include "engine-api/Attributes.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace sf_test
{
// Pouch's after callback reads tail through this pointer, so it must be null or point to a living
// Nesting. While it is null, a Pouch with 5 coins logs "after:Pouch:5:-1".
Nesting* g_CurrentNesting = nullptr;

Refusing::Refusing()
{
    // Raising from the constructor means that any attempt to construct a Refusing fails, which
    // lets RefusingHolder test what a transfer does when it cannot make a nested object.
    script::RaiseInvalidOperation("no instance of this class can be made");
}

std::vector<std::string>& Calls()
{
    // The list is built on the first call and lives until the process ends, so entries carry over
    // from one test to the next unless they are cleared.
    static std::vector<std::string> calls;
    return calls;
}

namespace
{
using script::kFieldPrivate;
using script::kFieldPublic;
using ZazavEngine::SerializeField;
using ZazavEngine::SerializePrivateVariables;

void RegisterEngineStandIns(script::ImageBuilder& b)
{
    b.Interface<ISerializationCallbackReceiver>("ZazavEngine", "ISerializationCallbackReceiver")
        .AbstractMethod<void()>("OnBeforeSerialize")
        .AbstractMethod<void()>("OnAfterDeserialize");
}

template <int N> void RegisterLevel(script::ImageBuilder& b)
{
    // Each instantiation has its own static string, so the pointer given to the builder stays
    // valid after this function returns.
    static const std::string name = "Level" + std::to_string(N);
    // The test must be if constexpr: with a plain if, the other branch would still be compiled for
    // N = 11 and ask for RegisterLevel<12>, and so on without end. Level<11> also has no next or
    // arr to register.
    if constexpr (N == 11)
        b.Class<Level<11>>("FieldTest", name.c_str()).Serializable().Field("v", &Level<11>::v);
    else
    {
        // Recursing first registers Level11 and then works back to Level0, so the class that next
        // refers to already exists when its field is added.
        RegisterLevel<N + 1>(b);
        b.Class<Level<N>>("FieldTest", name.c_str())
            .Serializable()
            .Field("v", &Level<N>::v)
            .Field("next", &Level<N>::next)
            .Field("arr", &Level<N>::arr);
    }
}

void RegisterTestImage(script::ImageBuilder& b)
{
    // The parents and the callback interface used below belong to the engine image, so it is
    // opened before the first class is registered.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    const char* ns = "FieldTest";
    b.Class<Material>(ns, "Material").Parent<ZazavEngine::Object>();
    b.Class<Target>(ns, "Target").Parent<MonoBehaviour>();
    b.Class<Other>(ns, "Other").Parent<MonoBehaviour>();
    b.Class<Loot>(ns, "Loot").Serializable().Field(ZZ_MEMBER(Loot, gold)).Field(ZZ_MEMBER(Loot, offset));
    b.Class<Pouch>(ns, "Pouch")
        .Serializable()
        .Implements<ISerializationCallbackReceiver>()
        .Field(ZZ_MEMBER(Pouch, coins))
        .Method(ZZ_MEMBER(Pouch, OnBeforeSerialize))
        .Method(ZZ_MEMBER(Pouch, OnAfterDeserialize));
    // tail is registered after pouch. Since Pouch's after callback logs the tail of the current
    // Nesting, the log shows whether tail had been filled by then.
    b.Class<Nesting>(ns, "Nesting")
        .Parent<MonoBehaviour>()
        .Implements<ISerializationCallbackReceiver>()
        .Field(ZZ_MEMBER(Nesting, hp))
        .Field(ZZ_MEMBER(Nesting, pouch))
        .Field(ZZ_MEMBER(Nesting, tail))
        .Method(ZZ_MEMBER(Nesting, OnBeforeSerialize))
        .Method(ZZ_MEMBER(Nesting, OnAfterDeserialize));
    // An Attribute call applies to the field just before it: title gets SerializeField, while
    // speed stays private without one and is left out of the serialized fields.
    b.Class<Example>(ns, "Example")
        .Parent<MonoBehaviour>()
        .Implements<ISerializationCallbackReceiver>()
        .Field(ZZ_MEMBER(Example, hp))
        .Field("title", &Example::title, kFieldPrivate)
        .Attribute<SerializeField>()
        .Field("speed", &Example::speed, kFieldPrivate)
        .Field(ZZ_MEMBER(Example, loot))
        .Field(ZZ_MEMBER(Example, ids))
        .Field(ZZ_MEMBER(Example, target))
        .Method(ZZ_MEMBER(Example, OnBeforeSerialize))
        .Method(ZZ_MEMBER(Example, OnAfterDeserialize));

    // The parent is looked up by name in the core library, which makes Callback a real delegate
    // class for Selection's outDelegate field.
    b.Class<Callback>(ns, "Callback").Parent(script::detail::CorlibClass("System", "MulticastDelegate"));
    // Wide is based on a 64-bit integer and Small on a 16-bit one. Selection has a field of each,
    // and their names expect only the small one to be serialized.
    b.Enum<Wide>(ns, "Wide").Constant("A", 0);
    b.Enum<Small>(ns, "Small").Constant("A", 0).Constant("B", 7);
    b.Class<SelfPlain>(ns, "SelfPlain")
        .Serializable()
        .Field(ZZ_MEMBER(SelfPlain, inValue))
        .Field(ZZ_MEMBER(SelfPlain, outSelf));
    // Each excluded field stands for a separate reason, such as being static, init-only, flagged
    // as not serialized or of an unsupported type. Names are spelled out where flags are passed,
    // and for "out.Dotted", which could not be a C++ identifier.
    b.Class<Selection>(ns, "Selection")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(Selection, inPublic))
        .Field("outPrivate", &Selection::outPrivate, kFieldPrivate)
        .Field("inSerializeField", &Selection::inSerializeField, kFieldPrivate)
        .Attribute<SerializeField>()
        .Static("outStatic", &Selection::outStatic)
        .Field("outInitOnly", &Selection::outInitOnly, kFieldPublic | script::kFieldInitOnly)
        .Field("outNotSerialized", &Selection::outNotSerialized, kFieldPublic | script::kFieldNotSerialized)
        .Field("out.Dotted", &Selection::outDotted)
        .Field(ZZ_MEMBER(Selection, outDictionary))
        .Field(ZZ_MEMBER(Selection, outDelegate))
        .Field(ZZ_MEMBER(Selection, outWideEnum))
        .Field(ZZ_MEMBER(Selection, inSmallEnum))
        .Field(ZZ_MEMBER(Selection, inPlain))
        .Field(ZZ_MEMBER(Selection, inSelfReference));
    // Here the attribute comes before any field, so it belongs to the class and covers inPrivate,
    // which has none of its own.
    b.Class<PrivateVariables>(ns, "PrivateVariables")
        .Parent<MonoBehaviour>()
        .Attribute<SerializePrivateVariables>()
        .Field("inPrivate", &PrivateVariables::inPrivate, kFieldPrivate);
    // Each class registers only the field it declares; DerivedScript gets inBase through its
    // parent.
    b.Class<BaseScript>(ns, "BaseScript").Parent<MonoBehaviour>().Field(ZZ_MEMBER(BaseScript, inBase));
    b.Class<DerivedScript>(ns, "DerivedScript").Parent<BaseScript>().Field(ZZ_MEMBER(DerivedScript, inDerived));

    // Starting at 0 registers twelve classes, Level0 to Level11. Deep enters the chain at Level0,
    // and DeepArray enters it at Level1 through an array.
    RegisterLevel<0>(b);
    b.Class<Deep>(ns, "Deep").Parent<MonoBehaviour>().Field(ZZ_MEMBER(Deep, l0));
    b.Class<DeepArray>(ns, "DeepArray").Parent<MonoBehaviour>().Field(ZZ_MEMBER(DeepArray, items));

    // Inner is registered before Outer, which holds it by value and not through a reference.
    b.ValueType<Inner>(ns, "Inner").Serializable().Field(ZZ_MEMBER(Inner, a)).Field(ZZ_MEMBER(Inner, b));
    b.ValueType<Outer>(ns, "Outer").Serializable().Field(ZZ_MEMBER(Outer, x)).Field(ZZ_MEMBER(Outer, inner));
    b.Class<Holder>(ns, "Holder").Serializable().Field(ZZ_MEMBER(Holder, n)).Field(ZZ_MEMBER(Holder, label));

    using A = AllKinds;
    // A member added to AllKinds must be added here too, because the runtime learns of fields from
    // these calls and not from the C++ class.
    b.Class<AllKinds>(ns, "AllKinds")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(A, flag))
        .Field(ZZ_MEMBER(A, letter))
        .Field(ZZ_MEMBER(A, sbyteValue))
        .Field(ZZ_MEMBER(A, byteValue))
        .Field(ZZ_MEMBER(A, shortValue))
        .Field(ZZ_MEMBER(A, ushortValue))
        .Field(ZZ_MEMBER(A, intValue))
        .Field(ZZ_MEMBER(A, uintValue))
        .Field(ZZ_MEMBER(A, longValue))
        .Field(ZZ_MEMBER(A, ulongValue))
        .Field(ZZ_MEMBER(A, floatValue))
        .Field(ZZ_MEMBER(A, doubleValue))
        .Field(ZZ_MEMBER(A, text))
        .Field(ZZ_MEMBER(A, smallEnum))
        .Field(ZZ_MEMBER(A, v2))
        .Field(ZZ_MEMBER(A, v3))
        .Field(ZZ_MEMBER(A, v4))
        .Field(ZZ_MEMBER(A, rect))
        .Field(ZZ_MEMBER(A, rotation))
        .Field(ZZ_MEMBER(A, matrix))
        .Field(ZZ_MEMBER(A, bounds))
        .Field(ZZ_MEMBER(A, color))
        .Field(ZZ_MEMBER(A, color32))
        .Field(ZZ_MEMBER(A, mask))
        .Field(ZZ_MEMBER(A, curve))
        .Field(ZZ_MEMBER(A, gradient))
        .Field(ZZ_MEMBER(A, target))
        .Field(ZZ_MEMBER(A, outer))
        .Field(ZZ_MEMBER(A, holder))
        .Field(ZZ_MEMBER(A, flags))
        .Field(ZZ_MEMBER(A, ints))
        .Field(ZZ_MEMBER(A, texts))
        .Field(ZZ_MEMBER(A, points))
        .Field(ZZ_MEMBER(A, targets))
        .Field(ZZ_MEMBER(A, inners))
        .Field(ZZ_MEMBER(A, holders))
        .Field(ZZ_MEMBER(A, list))
        .Field(ZZ_MEMBER(A, materials))
        .Field(ZZ_MEMBER(A, curves));

    b.Class<OldLayout>(ns, "OldLayout")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(OldLayout, asFloat))
        .Field(ZZ_MEMBER(OldLayout, wide))
        .Field(ZZ_MEMBER(OldLayout, asBool))
        .Field(ZZ_MEMBER(OldLayout, points))
        .Field(ZZ_MEMBER(OldLayout, names))
        .Field(ZZ_MEMBER(OldLayout, kept));
    // Fields shared with OldLayout keep their names but may change type: asFloat goes from int to
    // float, wide from 64 to 32 bits and asBool from int to bool. The three absent fields have no
    // stored counterpart, and kept sits between them to show that later fields are still found.
    b.Class<NewLayout>(ns, "NewLayout")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(NewLayout, asFloat))
        .Field(ZZ_MEMBER(NewLayout, wide))
        .Field(ZZ_MEMBER(NewLayout, asBool))
        .Field(ZZ_MEMBER(NewLayout, points))
        .Field(ZZ_MEMBER(NewLayout, names))
        .Field(ZZ_MEMBER(NewLayout, absentInts))
        .Field(ZZ_MEMBER(NewLayout, absentNames))
        .Field(ZZ_MEMBER(NewLayout, kept))
        .Field(ZZ_MEMBER(NewLayout, absent));
    b.ValueType<ShortRect>(ns, "ShortRect")
        .Serializable()
        .Field(ZZ_MEMBER(ShortRect, x))
        .Field(ZZ_MEMBER(ShortRect, y))
        .Field(ZZ_MEMBER(ShortRect, width));
    // RectOld and RectNew both call their field rect, so stored data matches by name even though
    // the stored value has three floats, 12 bytes, and the current type expects a height as well.
    b.Class<RectOld>(ns, "RectOld").Parent<MonoBehaviour>().Field(ZZ_MEMBER(RectOld, rect));
    b.Class<RectNew>(ns, "RectNew").Parent<MonoBehaviour>().Field(ZZ_MEMBER(RectNew, rect));
    b.Class<MaskHolder>(ns, "MaskHolder")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(MaskHolder, mask))
        .Field(ZZ_MEMBER(MaskHolder, color))
        .Field(ZZ_MEMBER(MaskHolder, n));
    // With three flags, the count and the elements take 4 + 3 = 7 bytes, so after starts on a
    // four-byte boundary only if a padding byte follows the array.
    b.Class<FlagsHolder>(ns, "FlagsHolder")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(FlagsHolder, flags))
        .Field(ZZ_MEMBER(FlagsHolder, after));
    b.Class<IntsHolder>(ns, "IntsHolder")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(IntsHolder, ints))
        .Field(ZZ_MEMBER(IntsHolder, list));
    b.Class<RefHolder>(ns, "RefHolder")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(RefHolder, target))
        .Field(ZZ_MEMBER(RefHolder, targets));
    b.Class<Linker>(ns, "Linker")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(Linker, ahead))
        .Field(ZZ_MEMBER(Linker, behind))
        .Field(ZZ_MEMBER(Linker, owner))
        .Field(ZZ_MEMBER(Linker, targets))
        .Field(ZZ_MEMBER(Linker, listed))
        .Field(ZZ_MEMBER(Linker, wrong))
        .Field(ZZ_MEMBER(Linker, elsewhere));
    b.Class<Refusing>(ns, "Refusing").Serializable().Field(ZZ_MEMBER(Refusing, inner));
    // The refusing class appears both as a single reference and as an array element, and after
    // shows whether reading stays in step behind them.
    b.Class<RefusingHolder>(ns, "RefusingHolder")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(RefusingHolder, before))
        .Field(ZZ_MEMBER(RefusingHolder, nested))
        .Field(ZZ_MEMBER(RefusingHolder, many))
        .Field(ZZ_MEMBER(RefusingHolder, after));
    b.Class<CurveHolder>(ns, "CurveHolder")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(CurveHolder, curve))
        .Field(ZZ_MEMBER(CurveHolder, after));
    // Four ints and four floats make 32 bytes of equally sized fields, with no gap between them.
    b.Class<EightFields>(ns, "EightFields")
        .Parent<MonoBehaviour>()
        .Field(ZZ_MEMBER(EightFields, a))
        .Field(ZZ_MEMBER(EightFields, b))
        .Field(ZZ_MEMBER(EightFields, c))
        .Field(ZZ_MEMBER(EightFields, d))
        .Field(ZZ_MEMBER(EightFields, e))
        .Field(ZZ_MEMBER(EightFields, f))
        .Field(ZZ_MEMBER(EightFields, g))
        .Field(ZZ_MEMBER(EightFields, h));
    b.Class<PointCloud>(ns, "PointCloud").Parent<MonoBehaviour>().Field(ZZ_MEMBER(PointCloud, points));
}
} // namespace

void RegisterScriptFieldTestImage()
{
    // Only function pointers are handed over here. The fixture makes this call once per process,
    // so neither registrar is added twice.
    script::AddImageRegistrar("ZazavEngine.dll", &RegisterEngineStandIns);
    script::AddImageRegistrar("ScriptFieldTest.dll", &RegisterTestImage);
}
} // namespace sf_test
