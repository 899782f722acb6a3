/*
 * Stores the asset's text, supplies the empty class name that a derived class can override, and
 * registers the type under its persistent id.
 */
#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

bool TextAsset::SetScript(const CoreString& text, bool)
{
    m_Script = text;
    return true;
}

const CoreString& TextAsset::GetScriptClassNameOrEmpty() const
{
    static const CoreString empty;
    // Static, so the returned reference stays valid after the call.
    return empty;
}

void TextAsset::RegisterClass()
{
    RegisterObjectClass<TextAsset, NamedObject>("TextAsset", "", 49, false);
}
