#pragma once

// ZazavEngine.TextEditor: the editing state of one immediate-mode text field
// (cursor, selection, scroll, focus, whole-word or whole-line drags) and
// every editing operation on it. All measuring goes through the field's
// style; the key map from key events to operations is shared by all editors.

#include <cstdint>
#include <string>

#include "engine-api/GUIContent.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector2.h"
#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class Event;
class TouchScreenKeyboard;

class TextEditor : public script::Object
{
public:
    enum TextEditOp : int32_t
    {
        MoveLeft,
        MoveRight,
        MoveUp,
        MoveDown,
        MoveLineStart,
        MoveLineEnd,
        MoveTextStart,
        MoveTextEnd,
        MovePageUp, // reserved
        MovePageDown, // reserved
        MoveGraphicalLineStart,
        MoveGraphicalLineEnd,
        MoveWordLeft,
        MoveWordRight,
        MoveParagraphForward,
        MoveParagraphBackward,
        MoveToStartOfNextWord,
        MoveToStartOfPreviousWord,
        SelectLeft,
        SelectRight,
        SelectUp,
        SelectDown,
        SelectTextStart,
        SelectTextEnd,
        SelectPageUp, // reserved
        SelectPageDown, // reserved
        ExpandSelectGraphicalLineStart,
        ExpandSelectGraphicalLineEnd,
        SelectGraphicalLineStart,
        SelectGraphicalLineEnd,
        SelectWordLeft,
        SelectWordRight,
        SelectToStartOfPreviousWord,
        SelectToStartOfNextWord,
        SelectParagraphBackward,
        SelectParagraphForward,
        Delete,
        Backspace,
        DeleteWordBack,
        DeleteWordForward,
        DeleteLineBack,
        Cut,
        Copy,
        Paste,
        SelectAll,
        SelectNone,
        kOpCount,
    };
    enum CharacterType : int32_t
    {
        LetterLike = 0,
        Symbol = 1,
        Symbol2 = 2,
        WhiteSpace = 3,
    };

    void Construct();

    script::String* get_text() { return m_Content->get_text(); }
    void set_text(script::String* text);
    Rect get_position() { return m_Position; }
    void set_position(Rect position);
    int32_t get_cursorIndex() { return m_CursorIndex; }
    void set_cursorIndex(int32_t index);
    int32_t get_selectIndex() { return m_SelectIndex; }
    void set_selectIndex(int32_t index);
    bool get_hasSelection() { return m_CursorIndex != m_SelectIndex; }

    void OnFocus();
    void OnLostFocus();
    void DetectFocusChange();
    bool HandleKeyEvent(Event* e);
    bool PerformOperation(int32_t operation);
    void Insert(char16_t c);
    void ReplaceSelection(script::String* replace);
    bool DeleteSelection();
    void MoveCursorToPosition(Vector2 cursorPosition);
    void SelectToPosition(Vector2 cursorPosition);
    void MouseDragSelectsWholeWords(bool on);
    void DblClickSnap(uint8_t unit) { m_DblClickSnapping = unit; }
    void SelectCurrentWord();
    void SelectCurrentParagraph();
    void UpdateScrollOffsetIfNeeded(Event* e);
    void UpdateScrollOffset();
    void DrawCursor(script::String* newText);
    void SaveBackup();

    // The operations of the table, each by its name.
    void DoMoveLeft();
    void DoMoveRight();
    void DoMoveUp();
    void DoMoveDown();
    void DoMoveLineStart();
    void DoMoveLineEnd();
    void DoMoveGraphicalLineStart();
    void DoMoveGraphicalLineEnd();
    void DoMoveTextStart() { Collapse(0); }
    void DoMoveTextEnd() { Collapse(Length()); }
    void DoMoveWordLeft();
    void DoMoveWordRight();
    void DoMoveParagraphForward();
    void DoMoveParagraphBackward();
    void DoMoveToStartOfNextWord();
    void DoMoveToStartOfPreviousWord();
    void DoSelectLeft();
    void DoSelectRight();
    void DoSelectUp();
    void DoSelectDown();
    void DoSelectTextStart() { set_cursorIndex(0); }
    void DoSelectTextEnd() { set_cursorIndex(Length()); }
    void DoExpandSelectGraphicalLineStart();
    void DoExpandSelectGraphicalLineEnd();
    void DoSelectGraphicalLineStart() { set_cursorIndex(GetGraphicalLineStart(m_CursorIndex)); }
    void DoSelectGraphicalLineEnd() { set_cursorIndex(GetGraphicalLineEnd(m_CursorIndex)); }
    void DoSelectWordLeft();
    void DoSelectWordRight();
    void DoSelectToStartOfPreviousWord() { set_cursorIndex(FindStartOfPreviousWord(m_CursorIndex)); }
    void DoSelectToStartOfNextWord() { set_cursorIndex(FindStartOfNextWord(m_CursorIndex)); }
    void DoSelectParagraphForward();
    void DoSelectParagraphBackward();
    bool DoDelete();
    bool DoBackspace();
    bool DoDeleteWordBack();
    bool DoDeleteWordForward();
    bool DoDeleteLineBack();
    bool DoCut();
    void DoCopy();
    bool DoPaste();
    void DoSelectAll();
    void DoSelectNone() { set_selectIndex(m_CursorIndex); }

    // Scans over the text.
    static CharacterType ClassifyChar(char16_t c);
    static bool isLetterLikeChar(char16_t c);
    int32_t IndexOfEndOfLine(int32_t startIndex);
    int32_t FindNextSeperator(int32_t startPos);
    int32_t FindPrevSeperator(int32_t startPos);
    int32_t FindStartOfNextWord(int32_t p);
    int32_t FindStartOfPreviousWord(int32_t p);
    int32_t FindEndOfClassification(int32_t p, int32_t dir);
    int32_t GetGraphicalLineStart(int32_t p);
    int32_t GetGraphicalLineEnd(int32_t p);
    void GrabGraphicalCursorPos();
    static script::String* ReplaceNewlinesWithSpaces(script::String* value);

    static void InitKeyActions();
    static void MapKey(const char* description, int32_t operation);
    static int32_t KeyActionCount() { return s_Keyactions != nullptr ? s_Keyactions->get_Count() : 0; }

    TouchScreenKeyboard* keyboardOnScreen = nullptr;
    int32_t controlID = 0;
    GUIStyle* style = nullptr;
    bool multiline = false;
    bool isPasswordField = false;
    Vector2 scrollOffset{0, 0};
    Vector2 graphicalCursorPos{0, 0};
    Vector2 graphicalSelectCursorPos{0, 0};

    bool m_HasFocus = false;
    GUIContent* m_Content = nullptr;
    Rect m_Position{0, 0, 0, 0};
    int32_t m_CursorIndex = 0;
    int32_t m_SelectIndex = 0;
    bool m_RevealCursor = false;
    bool m_MouseDragSelectsWholeWords = false;
    int32_t m_DblClickInitPos = 0;
    uint8_t m_DblClickSnapping = 0;
    bool m_bJustSelected = false;
    script::String* oldText = nullptr;
    int32_t oldPos = 0, oldSelectPos = 0;

    static inline script::Dictionary<Event*, int32_t>* s_Keyactions = nullptr;

private:
    int32_t Length() { return script::StringLength(get_text()); }
    char16_t At(int32_t i) { return script::StringChars(get_text())[i]; }
    std::u16string Text();
    void SetText(const std::u16string& text);
    int32_t ClampTextIndex(int32_t index) { return index < 0 ? 0 : (index > Length() ? Length() : index); }
    void Collapse(int32_t index)
    {
        set_cursorIndex(index);
        set_selectIndex(m_CursorIndex);
    }
    // The last line feed at or before i (-1 when none).
    int32_t LastLineFeedAtOrBefore(int32_t i);
    GUIStyle* Style();
    Rect LocalRect() { return Rect{0, 0, m_Position.get_width(), m_Position.get_height()}; }
};

void RegisterTextEditor(script::ImageBuilder& image);
} // namespace ZazavEngine
