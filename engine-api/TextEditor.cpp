/*
 * Keeps the text, caret and selection of an immediate-mode text field and applies keys, mouse
 * input and clipboard edits to them. The text lives in m_Content; m_CursorIndex and m_SelectIndex
 * are UTF-16 offsets into it, in either order, and are equal when nothing is selected.
 * HandleKeyEvent looks a key up in a shared table and PerformOperation runs the matching Do
 * method. Edits copy the text out, change the copy, store it through set_text and then place the
 * caret. Questions about pixels go to the GUIStyle, and UpdateScrollOffset follows the caret when
 * m_RevealCursor asks for it.
 */
#include "engine-api/TextEditor.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "engine-api/Debug.h"
#include "engine-api/Event.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/Input.h"
#include "engine-api/SystemInfo.h"
#include "engine-api/TouchScreenKeyboard.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// Event types for which UpdateScrollOffsetIfNeeded leaves the scroll offset alone.
constexpr int32_t kRepaint = 7, kLayout = 8;
// Bits of an event's modifiers, tested and cleared with masks.
constexpr int32_t kCapsLock = 32, kShift = 1;

// The length is passed along, so a zero character inside the text does not end it early.
script::String* FromU16(const std::u16string& s)
{
    return script::StringNewUTF16(s.data(), int32_t(s.size()));
}
} // namespace

// m_Content has to exist before the first set_text, which uses it without a check.
void TextEditor::Construct()
{
    style = GUIStyle::get_none();
    m_Content = script::New<GUIContent>();
    m_Content->Construct();
}

// Returns a native copy. Changing it has no effect on the editor until it goes back through
// SetText.
std::u16string TextEditor::Text()
{
    script::String* t = get_text();
    if (t == nullptr)
        script::RaiseNullReference(nullptr);
    return std::u16string(script::StringChars(t), script::StringChars(t) + script::StringLength(t));
}

void TextEditor::SetText(const std::u16string& text)
{
    set_text(FromU16(text));
}

// Scripts can write the style field directly, so it may be null at any use. Going through here
// turns that into a script exception instead of a null dereference.
GUIStyle* TextEditor::Style()
{
    if (style == nullptr)
        script::RaiseNullReference(nullptr);
    return style;
}

void TextEditor::set_text(script::String* text)
{
    // The text is replaced before the clamps, so that both indices are checked against the new
    // text. The fields are written directly, so an index pulled back here does not ask for a
    // scroll to the caret.
    m_Content->set_text(text);
    m_CursorIndex = ClampTextIndex(m_CursorIndex);
    m_SelectIndex = ClampTextIndex(m_SelectIndex);
}

void TextEditor::set_position(Rect position)
{
    // An unchanged rectangle returns early, so setting the same position again and again costs no
    // new measuring and leaves the scroll offset as it is.
    if (position.get_x() == m_Position.get_x() && position.get_y() == m_Position.get_y() &&
        position.get_width() == m_Position.get_width() && position.get_height() == m_Position.get_height())
        return;
    m_Position = position;
    UpdateScrollOffset();
}

void TextEditor::set_cursorIndex(int32_t index)
{
    const int32_t old = m_CursorIndex;
    m_CursorIndex = ClampTextIndex(index);
    // The comparison uses the clamped index: a step that is clamped back to where the caret
    // already was asks for no scrolling.
    if (m_CursorIndex != old)
        m_RevealCursor = true;
}

// Moves the other end of the selection only. Unlike the caret's setter it does not request a
// scroll.
void TextEditor::set_selectIndex(int32_t index)
{
    m_SelectIndex = ClampTextIndex(index);
}

// Searches backwards, with i itself included, and gives -1 when there is no line feed. Callers add
// 1 to get the start of a line, and -1 then becomes 0. In "ab\ncd", i = 4 finds 2, so the line
// starts at 3. An i past the end starts at the last character.
int32_t TextEditor::LastLineFeedAtOrBefore(int32_t i)
{
    const int32_t n = Length();
    for (int32_t q = std::min(i, n - 1); q >= 0; --q)
        if (At(q) == u'\n')
            return q;
    return -1;
}

// ---- character classes and scans ----

TextEditor::CharacterType TextEditor::ClassifyChar(char16_t c)
{
    // Works on one UTF-16 unit at a time. What is neither white space nor letter-like is a Symbol,
    // so "foo_bar" is three runs: the underscore is punctuation and splits the word.
    if (u_isUWhiteSpace(c))
        return WhiteSpace;
    if (isLetterLikeChar(c))
        return LetterLike;
    return Symbol;
}

bool TextEditor::isLetterLikeChar(char16_t c)
{
    // The apostrophe counts as a letter, which keeps "don't" a single word.
    if (c == u'\'')
        return true;
    switch (u_charType(c))
    {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER: return true;
    default: return false;
    }
}

// Gives the index of the line feed itself, so a caret placed there stays on its line. Without a
// line feed ahead the result is the text length.
int32_t TextEditor::IndexOfEndOfLine(int32_t startIndex)
{
    const int32_t n = Length();
    for (int32_t i = std::max(startIndex, 0); i < n; ++i)
        if (At(i) == u'\n')
            return i;
    return n;
}

// Skips what is not letter-like and then the word after it, ending just past that word. In "a, bc
// d" from 1 it passes the comma and the space, then "bc", and returns 5.
int32_t TextEditor::FindNextSeperator(int32_t p)
{
    const int32_t n = Length();
    while (p < n && !isLetterLikeChar(At(p)))
        ++p;
    while (p < n && isLetterLikeChar(At(p)))
        ++p;
    return p;
}

// The mirror scan: back over separators, then to the first letter of the word before. In "ab, cd"
// it goes from 6 to 4, and from 4 to 0. The bound is tested ahead of At in both loops, so a p of 0
// reads nothing and gives 0.
int32_t TextEditor::FindPrevSeperator(int32_t p)
{
    int32_t q = p - 1;
    while (q > 0 && !isLetterLikeChar(At(q)))
        --q;
    while (q >= 0 && isLetterLikeChar(At(q)))
        --q;
    return q + 1;
}

int32_t TextEditor::FindStartOfNextWord(int32_t p)
{
    const int32_t n = Length();
    if (p >= n)
        return n;
    const char16_t ch = At(p);
    const CharacterType k = ClassifyChar(ch);
    // Leaves the current run of one class first. White space is not treated as a run here: a tab
    // or a line feed is a stop of its own and is stepped over singly.
    if (k != WhiteSpace)
    {
        ++p;
        while (p < n && ClassifyChar(At(p)) == k)
            ++p;
    }
    else if (ch == u'\t' || ch == u'\n')
        return p + 1;
    if (p == n)
        return p;
    // Trailing white space is skipped only when it begins with a space. "foo  bar" goes from 0 to
    // 5, while "foo\nbar" goes from 0 to 3 and stops on the line feed.
    if (At(p) == u' ')
        while (p < n && ClassifyChar(At(p)) == WhiteSpace)
            ++p;
    return p;
}

// Passes spaces first, then the run before them. In "foo bar  " it goes from 9 back to 4. Only the
// space character is passed this way, so a tab or a line feed met next is returned as a stop.
int32_t TextEditor::FindStartOfPreviousWord(int32_t p)
{
    if (p <= 0)
        return 0;
    int32_t q = std::min(p, Length()) - 1;
    while (q > 0 && At(q) == u' ')
        --q;
    const CharacterType k = ClassifyChar(At(q));
    if (k == WhiteSpace)
        return q;
    while (q > 0 && ClassifyChar(At(q - 1)) == k)
        --q;
    return q;
}

// Finds the edge of the run that holds p, with dir 1 or -1. Forwards it is the index just past the
// run, backwards the run's first index: in "ab  cd" from 4 that is 6 and 4. Leaving the text gives
// its length or 0. A p that is not on a character comes back unchanged.
int32_t TextEditor::FindEndOfClassification(int32_t p, int32_t dir)
{
    const int32_t n = Length();
    if (p < 0 || p >= n)
        return p;
    const CharacterType k = ClassifyChar(At(p));
    do
    {
        p += dir;
        if (p < 0)
            return 0;
        if (p >= n)
            return n;
    } while (ClassifyChar(At(p)) == k);
    return dir == 1 ? p : p + 1;
}

// Lets the style do the work: take the caret's pixel, slide it to x = 0 and ask which index lies
// there. That finds the start of a wrapped line, where the text has no line feed.
int32_t TextEditor::GetGraphicalLineStart(int32_t p)
{
    Vector2 point = Style()->GetCursorPixelPosition(m_Position, m_Content, p);
    point.x = 0;
    return Style()->GetCursorStringIndex(m_Position, m_Content, point);
}

int32_t TextEditor::GetGraphicalLineEnd(int32_t p)
{
    Vector2 point = Style()->GetCursorPixelPosition(m_Position, m_Content, p);
    // A step far to the right, meant to land beyond the end of the visible line while staying at
    // its height.
    point.x += 5000;
    return Style()->GetCursorStringIndex(m_Position, m_Content, point);
}

// Refreshes the pixel positions of both ends. The up and down commands call it first and then
// shift graphicalCursorPos, so it must run after any change to the indices.
void TextEditor::GrabGraphicalCursorPos()
{
    graphicalCursorPos = Style()->GetCursorPixelPosition(m_Position, m_Content, m_CursorIndex);
    graphicalSelectCursorPos = Style()->GetCursorPixelPosition(m_Position, m_Content, m_SelectIndex);
}

script::String* TextEditor::ReplaceNewlinesWithSpaces(script::String* value)
{
    if (value == nullptr)
        script::RaiseNullReference(nullptr);
    std::u16string s(script::StringChars(value), script::StringChars(value) + script::StringLength(value));
    // A Windows line end becomes one space, then every line feed and
    // carriage return left does.
    std::u16string out;
    // The result is at most as long as the input: "a\r\nb\nc" has 6 characters and becomes the 5
    // of "a b c".
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        // The bound keeps a carriage return at the very end from reading past the text; it falls
        // to the next branch and becomes one space.
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
        {
            out.push_back(u' ');
            ++i;
        }
        else if (s[i] == u'\n' || s[i] == u'\r')
            out.push_back(u' ');
        else
            out.push_back(s[i]);
    }
    return FromU16(out);
}

// ---- movement ----

void TextEditor::DoMoveLeft()
{
    // Without a selection the caret steps back by one and the other end takes its clamped index.
    // With a selection nothing steps: both ends go to its left edge.
    if (m_SelectIndex == m_CursorIndex)
    {
        set_cursorIndex(m_CursorIndex - 1);
        set_selectIndex(m_CursorIndex);
    }
    else
        Collapse(std::min(m_CursorIndex, m_SelectIndex));
}

void TextEditor::DoMoveRight()
{
    // With a selection from 1 to 3 both ends land on 3, not on 4. Only an editor without a
    // selection moves by a character.
    if (m_SelectIndex == m_CursorIndex)
    {
        set_cursorIndex(m_CursorIndex + 1);
        DetectFocusChange();
        set_selectIndex(m_CursorIndex);
    }
    else
        Collapse(std::max(m_CursorIndex, m_SelectIndex));
}

void TextEditor::DoMoveUp()
{
    // A selection is dropped at its later end first, and the move up starts from there; moving
    // down starts from the earlier end.
    Collapse(std::max(m_CursorIndex, m_SelectIndex));
    GrabGraphicalCursorPos();
    // One pixel above the caret's top is enough to hit the line above.
    graphicalCursorPos.y -= 1;
    const int32_t i = Style()->GetCursorStringIndex(m_Position, m_Content, graphicalCursorPos);
    set_selectIndex(i);
    set_cursorIndex(i);
}

void TextEditor::DoMoveDown()
{
    Collapse(std::min(m_CursorIndex, m_SelectIndex));
    GrabGraphicalCursorPos();
    // The caret position is the top of its line, so the step has to clear a whole line height; the
    // extra 5 puts the point inside the next line.
    graphicalCursorPos.y += Style()->get_lineHeight() + 5;
    const int32_t i = Style()->GetCursorStringIndex(m_Position, m_Content, graphicalCursorPos);
    set_selectIndex(i);
    set_cursorIndex(i);
}

void TextEditor::DoMoveLineStart()
{
    // The search starts one before the caret, so a caret standing on a line feed does not take
    // that one for its own line's start. In "ab\ncd", caret 2 goes to 0, and caret 5 goes to 3.
    const int32_t from = std::min(m_CursorIndex, m_SelectIndex) - 1;
    Collapse(from >= 0 ? LastLineFeedAtOrBefore(from) + 1 : 0);
}

void TextEditor::DoMoveLineEnd()
{
    Collapse(IndexOfEndOfLine(std::max(m_CursorIndex, m_SelectIndex)));
}

void TextEditor::DoMoveGraphicalLineStart()
{
    Collapse(GetGraphicalLineStart(std::min(m_CursorIndex, m_SelectIndex)));
}

void TextEditor::DoMoveGraphicalLineEnd()
{
    Collapse(GetGraphicalLineEnd(std::max(m_CursorIndex, m_SelectIndex)));
}

void TextEditor::DoMoveWordLeft()
{
    // Starts from the left edge of a selection. DoSelectWordLeft collapses the selection onto the
    // caret beforehand for this reason.
    set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
    Collapse(FindPrevSeperator(m_CursorIndex));
}

void TextEditor::DoMoveWordRight()
{
    set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
    Collapse(FindNextSeperator(m_CursorIndex));
}

void TextEditor::DoMoveParagraphForward()
{
    set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
    // The added 1 steps off a line feed the caret is standing on, so repeated calls advance. In
    // "ab\ncd\nef", caret 2 moves to 5.
    if (m_CursorIndex < Length())
        Collapse(IndexOfEndOfLine(m_CursorIndex + 1));
}

void TextEditor::DoMoveParagraphBackward()
{
    set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
    // Looking from two before the caret skips the line feed right in front of it. A caret already
    // at a line start thus reaches the line before: in "ab\ncd", 3 moves to 0.
    if (m_CursorIndex > 1)
        Collapse(LastLineFeedAtOrBefore(m_CursorIndex - 2) + 1);
    else
        Collapse(0);
}

void TextEditor::DoMoveToStartOfNextWord()
{
    // With a selection, DoMoveRight collapses to the right edge and no word is passed.
    if (m_CursorIndex != m_SelectIndex)
        DoMoveRight();
    else
        Collapse(FindStartOfNextWord(m_CursorIndex));
}

void TextEditor::DoMoveToStartOfPreviousWord()
{
    if (m_CursorIndex != m_SelectIndex)
        DoMoveLeft();
    else
        Collapse(FindStartOfPreviousWord(m_CursorIndex));
}

// ---- selection ----

void TextEditor::DoSelectLeft()
{
    // After a double-click either end may be extended. SelectCurrentWord leaves the caret at the
    // word's end, so a first step to the left swaps the ends: with "bar" of "foo bar" selected,
    // caret 7 and other end 4, the caret becomes 4 and then 3. The flag is cleared so that later
    // steps keep moving the same end.
    if (m_bJustSelected && m_SelectIndex < m_CursorIndex)
        std::swap(m_CursorIndex, m_SelectIndex);
    m_bJustSelected = false;
    set_cursorIndex(m_CursorIndex - 1);
}

void TextEditor::DoSelectRight()
{
    if (m_bJustSelected && m_CursorIndex < m_SelectIndex)
        std::swap(m_CursorIndex, m_SelectIndex);
    m_bJustSelected = false;
    set_cursorIndex(m_CursorIndex + 1);
}

void TextEditor::DoSelectUp()
{
    // Only the caret moves here. The other end stays where it is, and that is what extends the
    // selection.
    GrabGraphicalCursorPos();
    graphicalCursorPos.y -= 1;
    set_cursorIndex(Style()->GetCursorStringIndex(m_Position, m_Content, graphicalCursorPos));
}

void TextEditor::DoSelectDown()
{
    GrabGraphicalCursorPos();
    graphicalCursorPos.y += Style()->get_lineHeight() + 5;
    set_cursorIndex(Style()->GetCursorStringIndex(m_Position, m_Content, graphicalCursorPos));
}

void TextEditor::DoExpandSelectGraphicalLineStart()
{
    // The selection grows and does not shrink. If the caret is already the left end it moves on to
    // the line start; otherwise the line start is sought from the other end, and the old caret
    // becomes the fixed end. With caret 9, other end 4 and a line starting at 0, the result is
    // caret 0 and other end 9.
    if (m_CursorIndex < m_SelectIndex)
        set_cursorIndex(GetGraphicalLineStart(m_CursorIndex));
    else
    {
        const int32_t old = m_CursorIndex;
        set_cursorIndex(GetGraphicalLineStart(m_SelectIndex));
        set_selectIndex(old);
    }
}

void TextEditor::DoExpandSelectGraphicalLineEnd()
{
    // The mirror case: the right end goes to the line end, and the left end stays as the fixed
    // one.
    if (m_CursorIndex > m_SelectIndex)
        set_cursorIndex(GetGraphicalLineEnd(m_CursorIndex));
    else
    {
        const int32_t old = m_CursorIndex;
        set_cursorIndex(GetGraphicalLineEnd(m_SelectIndex));
        set_selectIndex(old);
    }
}

void TextEditor::DoSelectWordLeft()
{
    const int32_t remembered = m_SelectIndex, oldCursor = m_CursorIndex;
    // The selection is collapsed onto the caret for the move, since DoMoveWordLeft would otherwise
    // start from the left edge, and the fixed end is put back afterwards.
    set_selectIndex(m_CursorIndex);
    DoMoveWordLeft();
    set_selectIndex(remembered);
    // A caret that was right of the fixed end stops there instead of crossing it. In "foo bar"
    // with caret 7 and fixed end 5, the word move gives 4 and the caret ends on 5.
    if (remembered < oldCursor)
        set_cursorIndex(std::max(m_CursorIndex, m_SelectIndex));
}

void TextEditor::DoSelectWordRight()
{
    const int32_t remembered = m_SelectIndex, oldCursor = m_CursorIndex;
    set_selectIndex(m_CursorIndex);
    DoMoveWordRight();
    set_selectIndex(remembered);
    // The same stop in the other direction: a caret left of the fixed end goes no further than
    // that end.
    if (oldCursor < remembered)
        set_cursorIndex(std::min(m_CursorIndex, m_SelectIndex));
}

void TextEditor::DoSelectParagraphForward()
{
    const int32_t old = m_CursorIndex;
    if (m_CursorIndex < Length())
    {
        set_cursorIndex(IndexOfEndOfLine(m_CursorIndex + 1));
        // Jumping over the fixed end would turn the selection round in one step, so the caret
        // halts on it and the selection becomes empty.
        if (old < m_SelectIndex && m_CursorIndex > m_SelectIndex)
            set_cursorIndex(m_SelectIndex);
    }
}

void TextEditor::DoSelectParagraphBackward()
{
    const int32_t old = m_CursorIndex;
    if (m_CursorIndex > 1)
    {
        set_cursorIndex(LastLineFeedAtOrBefore(m_CursorIndex - 2) + 1);
        if (old > m_SelectIndex && m_CursorIndex < m_SelectIndex)
            set_cursorIndex(m_SelectIndex);
    }
    else
        Collapse(0);
}

void TextEditor::DoSelectAll()
{
    // The caret goes to the start and the other end to the text's end, so a scroll to the caret
    // shows the beginning.
    set_cursorIndex(0);
    set_selectIndex(Length());
}

void TextEditor::SelectCurrentWord()
{
    // Both ends start from the caret, so that both scans look at the same run.
    set_selectIndex(m_CursorIndex);
    const int32_t n = Length();
    if (n == 0)
        return;
    // The index after the last character has no class to scan, so both ends are brought back onto
    // that character.
    if (m_CursorIndex >= n)
        set_cursorIndex(n - 1);
    if (m_SelectIndex >= n)
        set_selectIndex(m_SelectIndex - 1);
    // The caret takes the end of the run and the other end its start: in "foo bar" with caret 5
    // they become 7 and 4. A run of spaces or symbols is selected in the same way as a word.
    set_cursorIndex(FindEndOfClassification(m_CursorIndex, 1));
    set_selectIndex(FindEndOfClassification(m_SelectIndex, -1));
    m_bJustSelected = true;
}

void TextEditor::SelectCurrentParagraph()
{
    // The added 1 takes the line feed into the selection. On a last line without one it points
    // past the text, and the setter's clamp brings it back.
    if (m_CursorIndex < Length())
        set_cursorIndex(IndexOfEndOfLine(m_CursorIndex) + 1);
    if (m_SelectIndex != 0)
        set_selectIndex(LastLineFeedAtOrBefore(m_SelectIndex - 1) + 1);
}

// ---- editing ----

bool TextEditor::DeleteSelection()
{
    // False means the text was left alone. The delete commands use this to go on to their own
    // single step.
    if (!get_hasSelection())
        return false;
    std::u16string t = Text();
    if (m_CursorIndex < m_SelectIndex)
    {
        // The lower index is where the removal starts, so it stays valid in the shorter text, and
        // the other end is set to it. "abcdef" with caret 1 and other end 4 becomes "aef", with
        // both at 1.
        t.erase(size_t(m_CursorIndex), size_t(m_SelectIndex - m_CursorIndex));
        SetText(t);
        set_selectIndex(m_CursorIndex);
    }
    else
    {
        t.erase(size_t(m_SelectIndex), size_t(m_CursorIndex - m_SelectIndex));
        SetText(t);
        set_cursorIndex(m_SelectIndex);
    }
    return true;
}

void TextEditor::ReplaceSelection(script::String* replace)
{
    // The selection goes first, so that the caret marks the place to insert; the text is copied
    // only after that.
    DeleteSelection();
    std::u16string t = Text();
    const int32_t r = script::StringLength(replace);
    t.insert(size_t(m_CursorIndex), script::StringChars(replace), size_t(r));
    // The index is kept from before SetText, and the caret ends behind the inserted text: "XY" put
    // into "abcd" at 2 gives "abXYcd" and caret 4.
    const int32_t at = m_CursorIndex;
    SetText(t);
    Collapse(at + r);
}

void TextEditor::Insert(char16_t c)
{
    ReplaceSelection(FromU16(std::u16string(1, c)));
}

bool TextEditor::DoDelete()
{
    if (DeleteSelection())
        return true;
    // Nothing follows the caret at the end of the text. Elsewhere the caret needs no move, since
    // the text in front of it does not change.
    if (m_CursorIndex >= Length())
        return false;
    std::u16string t = Text();
    t.erase(size_t(m_CursorIndex), 1);
    SetText(t);
    return true;
}

bool TextEditor::DoBackspace()
{
    if (DeleteSelection())
        return true;
    if (m_CursorIndex <= 0)
        return false;
    std::u16string t = Text();
    t.erase(size_t(m_CursorIndex - 1), 1);
    // Worked out before SetText, whose clamp can already move the caret. With caret 5 in a text of
    // 5 characters the clamp gives 4, and subtracting 1 after that would end on 3.
    const int32_t at = m_CursorIndex - 1;
    SetText(t);
    Collapse(at);
    return true;
}

bool TextEditor::DoDeleteWordBack()
{
    if (DeleteSelection())
        return true;
    // The scan passes trailing spaces as well, so "foo bar  " with the caret at its end becomes
    // "foo ".
    const int32_t p = FindStartOfPreviousWord(m_CursorIndex);
    if (p == m_CursorIndex)
        return false;
    std::u16string t = Text();
    t.erase(size_t(p), size_t(m_CursorIndex - p));
    SetText(t);
    Collapse(p);
    return true;
}

bool TextEditor::DoDeleteWordForward()
{
    if (DeleteSelection())
        return true;
    // Spaces after the word go with it: "foo  bar" with caret 0 becomes "bar".
    const int32_t p = FindStartOfNextWord(m_CursorIndex);
    if (m_CursorIndex >= Length())
        return false;
    std::u16string t = Text();
    t.erase(size_t(m_CursorIndex), size_t(p - m_CursorIndex));
    SetText(t);
    return true;
}

bool TextEditor::DoDeleteLineBack()
{
    if (DeleteSelection())
        return true;
    // Removes back to the line start but keeps the line feed before it. A caret already at the
    // line start changes nothing and gives false.
    const int32_t p = m_CursorIndex > 0 ? LastLineFeedAtOrBefore(m_CursorIndex - 1) + 1 : 0;
    if (p == m_CursorIndex)
        return false;
    std::u16string t = Text();
    t.erase(size_t(p), size_t(m_CursorIndex - p));
    SetText(t);
    Collapse(p);
    return true;
}

void TextEditor::DoCopy()
{
    // A password field leaves the copy buffer as it was, and so does an empty selection, which
    // therefore does not wipe an earlier copy.
    if (!get_hasSelection() || isPasswordField)
        return;
    const int32_t from = std::min(m_CursorIndex, m_SelectIndex), to = std::max(m_CursorIndex, m_SelectIndex);
    const std::u16string t = Text();
    GUIUtility::set_systemCopyBuffer(FromU16(t.substr(size_t(from), size_t(to - from))));
}

bool TextEditor::DoCut()
{
    // Checked here too, because DoCopy would only skip the copy and the selection would then be
    // deleted without having been stored.
    if (isPasswordField)
        return false;
    DoCopy();
    return DeleteSelection();
}

bool TextEditor::DoPaste()
{
    script::String* pasted = GUIUtility::get_systemCopyBuffer();
    // An empty buffer returns before ReplaceSelection, so the selected text is not deleted.
    if (script::StringLength(pasted) == 0)
        return false;
    // A single-line field must not receive line ends, so they are turned into spaces first.
    if (!multiline)
        pasted = ReplaceNewlinesWithSpaces(pasted);
    ReplaceSelection(pasted);
    return true;
}

bool TextEditor::PerformOperation(int32_t operation)
{
    // Set for every operation, even one that leaves the caret where it is. A key pressed while the
    // caret is scrolled out of view thus brings it back.
    m_RevealCursor = true;
    switch (operation)
    {
    case MoveLeft: DoMoveLeft(); break;
    case MoveRight: DoMoveRight(); break;
    case MoveUp: DoMoveUp(); break;
    case MoveDown: DoMoveDown(); break;
    case MoveLineStart: DoMoveLineStart(); break;
    case MoveLineEnd: DoMoveLineEnd(); break;
    case MoveTextStart: DoMoveTextStart(); break;
    case MoveTextEnd: DoMoveTextEnd(); break;
    case MoveGraphicalLineStart: DoMoveGraphicalLineStart(); break;
    case MoveGraphicalLineEnd: DoMoveGraphicalLineEnd(); break;
    case MoveWordLeft: DoMoveWordLeft(); break;
    case MoveWordRight: DoMoveWordRight(); break;
    case MoveParagraphForward: DoMoveParagraphForward(); break;
    case MoveParagraphBackward: DoMoveParagraphBackward(); break;
    case MoveToStartOfNextWord: DoMoveToStartOfNextWord(); break;
    case MoveToStartOfPreviousWord: DoMoveToStartOfPreviousWord(); break;
    case SelectLeft: DoSelectLeft(); break;
    case SelectRight: DoSelectRight(); break;
    case SelectUp: DoSelectUp(); break;
    case SelectDown: DoSelectDown(); break;
    // Writes the field directly; the scroll that the setter would request has been requested
    // above.
    case SelectTextStart: m_CursorIndex = 0; break;
    case SelectTextEnd: DoSelectTextEnd(); break;
    case ExpandSelectGraphicalLineStart: DoExpandSelectGraphicalLineStart(); break;
    case ExpandSelectGraphicalLineEnd: DoExpandSelectGraphicalLineEnd(); break;
    case SelectGraphicalLineStart: DoSelectGraphicalLineStart(); break;
    case SelectGraphicalLineEnd: DoSelectGraphicalLineEnd(); break;
    case SelectWordLeft: DoSelectWordLeft(); break;
    case SelectWordRight: DoSelectWordRight(); break;
    case SelectToStartOfPreviousWord: DoSelectToStartOfPreviousWord(); break;
    case SelectToStartOfNextWord: DoSelectToStartOfNextWord(); break;
    case SelectParagraphBackward: DoSelectParagraphBackward(); break;
    case SelectParagraphForward: DoSelectParagraphForward(); break;
    case Delete: return DoDelete();
    case Backspace: return DoBackspace();
    case DeleteWordBack: return DoDeleteWordBack();
    case DeleteWordForward: return DoDeleteWordForward();
    case DeleteLineBack: return DoDeleteLineBack();
    case Cut: return DoCut();
    case Copy: DoCopy(); break;
    case Paste: return DoPaste();
    case SelectAll: DoSelectAll(); break;
    case SelectNone: m_SelectIndex = m_CursorIndex; break;
    default:
    {
        // The four page operations have names but no case above. They and unknown numbers are
        // logged, by name where there is one, and count as no change.
        const char* name = operation == MovePageUp       ? "MovePageUp"
                           : operation == MovePageDown   ? "MovePageDown"
                           : operation == SelectPageUp   ? "SelectPageUp"
                           : operation == SelectPageDown ? "SelectPageDown"
                                                         : nullptr;
        const std::string text =
            std::string("TextEditor: no such operation: ") + (name != nullptr ? name : std::to_string(operation));
        Debug::Log(script::StringNew(text.c_str()));
        return false;
    }
    }
    // Reached by moves, selections and Copy. A true result comes only from the editing cases and
    // says that the text was edited.
    return false;
}

// ---- keys ----

void TextEditor::MapKey(const char* description, int32_t operation)
{
    s_Keyactions->set_Item(Event::KeyboardEvent(script::StringNew(description)), operation);
}

void TextEditor::InitKeyActions()
{
    // The table is static, so all editors share it and the platform is asked only when it is first
    // built.
    if (s_Keyactions != nullptr)
        return;
    s_Keyactions = script::Dictionary<Event*, int32_t>::New();
    // Common to every platform.
    MapKey("left", MoveLeft);
    MapKey("right", MoveRight);
    MapKey("up", MoveUp);
    MapKey("down", MoveDown);
    MapKey("#left", SelectLeft);
    MapKey("#right", SelectRight);
    MapKey("#up", SelectUp);
    MapKey("#down", SelectDown);
    MapKey("delete", Delete);
    MapKey("backspace", Backspace);
    MapKey("#backspace", Backspace);
    // The two tables differ in more than the modifier. Family 1 copies with "%c" and the others
    // with "^c", while "#home" selects to the start of the text here and to the start of the
    // visible line there.
    if (SystemInfo::get_operatingSystemFamily() == 1)
    {
        MapKey("^b", MoveLeft);
        MapKey("^f", MoveRight);
        MapKey("^d", Delete);
        MapKey("^h", Backspace);
        MapKey("^a", MoveLineStart);
        MapKey("^e", MoveLineEnd);
        MapKey("%up", MoveTextStart);
        MapKey("%down", MoveTextEnd);
        MapKey("%left", MoveGraphicalLineStart);
        MapKey("home", MoveGraphicalLineStart);
        MapKey("%right", MoveGraphicalLineEnd);
        MapKey("end", MoveGraphicalLineEnd);
        MapKey("&left", MoveWordLeft);
        MapKey("&right", MoveWordRight);
        MapKey("&down", MoveParagraphForward);
        MapKey("&up", MoveParagraphBackward);
        MapKey("#%up", SelectTextStart);
        MapKey("#home", SelectTextStart);
        MapKey("#%down", SelectTextEnd);
        MapKey("#end", SelectTextEnd);
        MapKey("#%left", ExpandSelectGraphicalLineStart);
        MapKey("#^a", ExpandSelectGraphicalLineStart);
        MapKey("#%right", ExpandSelectGraphicalLineEnd);
        MapKey("#^e", ExpandSelectGraphicalLineEnd);
        MapKey("#&left", SelectWordLeft);
        MapKey("#&right", SelectWordRight);
        MapKey("#&down", SelectParagraphForward);
        MapKey("#^n", SelectParagraphForward);
        MapKey("#&up", SelectParagraphBackward);
        MapKey("#^p", SelectParagraphBackward);
        MapKey("&backspace", DeleteWordBack);
        MapKey("&delete", DeleteWordForward);
        MapKey("%backspace", DeleteLineBack);
        MapKey("%x", Cut);
        MapKey("%c", Copy);
        MapKey("%v", Paste);
        MapKey("%a", SelectAll);
    }
    else
    {
        MapKey("home", MoveGraphicalLineStart);
        MapKey("end", MoveGraphicalLineEnd);
        // "^right" and "&right" use different scans: in "foo  bar" from 0 the first stops at 3,
        // after the word, and the second at 5, where the next one begins.
        MapKey("^left", MoveWordLeft);
        MapKey("^right", MoveWordRight);
        MapKey("^down", MoveParagraphForward);
        MapKey("%down", MoveParagraphForward);
        MapKey("^up", MoveParagraphBackward);
        MapKey("%up", MoveParagraphBackward);
        MapKey("&right", MoveToStartOfNextWord);
        MapKey("&left", MoveToStartOfPreviousWord);
        MapKey("#home", SelectGraphicalLineStart);
        MapKey("#end", SelectGraphicalLineEnd);
        MapKey("#^left", SelectToStartOfPreviousWord);
        MapKey("#^right", SelectToStartOfNextWord);
        MapKey("#^down", SelectParagraphForward);
        MapKey("#^up", SelectParagraphBackward);
        MapKey("^backspace", DeleteWordBack);
        MapKey("^delete", DeleteWordForward);
        MapKey("%backspace", DeleteLineBack);
        MapKey("^x", Cut);
        // "#delete", "^insert" and "#insert" are second keys for cut, copy and paste in this table
        // only.
        MapKey("#delete", Cut);
        MapKey("^c", Copy);
        MapKey("^insert", Copy);
        MapKey("^v", Paste);
        MapKey("#insert", Paste);
        MapKey("^a", SelectAll);
    }
}

bool TextEditor::HandleKeyEvent(Event* e)
{
    if (e == nullptr)
        script::RaiseNullReference(nullptr);
    InitKeyActions();
    const int32_t modifiers = e->get_modifiers();
    // Modifiers take part in the lookup, so the caps lock bit is taken out for its duration;
    // otherwise no key would match while caps lock is on.
    e->set_modifiers(modifiers & ~kCapsLock);
    int32_t operation = 0;
    const bool mapped = s_Keyactions->TryGetValue(e, operation);
    if (mapped)
        PerformOperation(operation);
    // The event belongs to the caller and gets its modifiers back as they were.
    e->set_modifiers(modifiers);
    // Tells whether the key has an operation, not whether the text changed: the result of
    // PerformOperation is dropped. For an unmapped key, such as a typed letter, the caller gets
    // false.
    return mapped;
}

// ---- focus, mouse, scrolling, drawing ----

void TextEditor::DetectFocusChange()
{
    // Compares the remembered focus with the GUI's current keyboard control and calls a handler
    // only when they disagree, so repeated calls do nothing more.
    if (m_HasFocus && controlID != GUIUtility::get_keyboardControl())
        OnLostFocus();
    if (!m_HasFocus && controlID == GUIUtility::get_keyboardControl())
        OnFocus();
}

void TextEditor::OnFocus()
{
    // A multi-line editor starts with the caret at the top and nothing selected. A single-line one
    // selects its whole text, so that typing replaces it.
    if (multiline)
    {
        m_SelectIndex = 0;
        set_cursorIndex(0);
    }
    else
        DoSelectAll();
    m_HasFocus = true;
}

void TextEditor::OnLostFocus()
{
    m_HasFocus = false;
    // Without focus the field shows its text from the start again.
    scrollOffset = Vector2{0, 0};
}

void TextEditor::MoveCursorToPosition(Vector2 cursorPosition)
{
    // The pointer position is relative to the visible part, so the scroll offset is added to reach
    // the matching point in the content.
    const Vector2 at{cursorPosition.x + scrollOffset.x, cursorPosition.y + scrollOffset.y};
    set_selectIndex(Style()->GetCursorStringIndex(m_Position, m_Content, at));
    Event* e = Event::get_current();
    // With shift held the caret stays and only the other end moves, which stretches the selection
    // to the click. Otherwise both land on the same index.
    if (e == nullptr || (e->get_modifiers() & kShift) == 0)
        set_cursorIndex(m_SelectIndex);
    DetectFocusChange();
}

void TextEditor::MouseDragSelectsWholeWords(bool on)
{
    m_MouseDragSelectsWholeWords = on;
    // Remembers where the drag began. SelectToPosition measures later positions against it.
    m_DblClickInitPos = m_CursorIndex;
}

void TextEditor::SelectToPosition(Vector2 cursorPosition)
{
    const Vector2 at{cursorPosition.x + scrollOffset.x, cursorPosition.y + scrollOffset.y};
    int32_t p = Style()->GetCursorStringIndex(m_Position, m_Content, at);
    const int32_t i = m_DblClickInitPos;
    const int32_t n = Length();
    // A plain drag moves only the caret; the other end stays where the press left it.
    if (!m_MouseDragSelectsWholeWords)
    {
        set_cursorIndex(p);
        return;
    }
    if (m_DblClickSnapping == 0)
    {
        // Dragging to the left puts the caret on the start of the run under the pointer and the
        // other end on the end of the run where the drag began. In "foo bar baz" begun at 5,
        // pointer 1 gives caret 0 and other end 7.
        if (p < i)
        {
            set_cursorIndex(FindEndOfClassification(p, -1));
            set_selectIndex(FindEndOfClassification(i, 1));
        }
        else
        {
            if (p >= n)
                p = n - 1;
            set_cursorIndex(FindEndOfClassification(p, 1));
            // Looks at the character before the starting point, because that point may be just
            // past its word. In "foo bar baz" begun at 7, that is the "r", and the other end
            // becomes 4.
            set_selectIndex(FindEndOfClassification(i - 1, -1));
        }
        return;
    }
    // Any other snapping value extends the selection by line feeds instead of character classes.
    if (p < i)
    {
        set_cursorIndex(p >= 1 ? LastLineFeedAtOrBefore(std::max(0, p - 2)) + 1 : 0);
        // A drag that began at the very end starts its search at the last
        // character, not past it.
        set_selectIndex(LastLineFeedAtOrBefore(std::min(i, n - 1)));
    }
    else
    {
        set_cursorIndex(p < n ? IndexOfEndOfLine(p) : n);
        set_selectIndex(LastLineFeedAtOrBefore(std::max(0, i - 2)) + 1);
    }
}

void TextEditor::UpdateScrollOffset()
{
    GUIStyle* s = Style();
    graphicalCursorPos = s->GetCursorPixelPosition(LocalRect(), m_Content, m_CursorIndex);
    RectOffset* padding = s->get_padding();
    const Rect view = padding->Remove(m_Position);
    const float contentWidth = s->CalcSize(m_Content).x;
    const float contentHeight = s->CalcHeight(m_Content, m_Position.get_width());
    const float lineHeight = s->get_lineHeight();
    const float padLeft = float(padding->get_left()), padTop = float(padding->get_top()),
                padBottom = float(padding->get_bottom());
    // Text that fits has no horizontal scroll. Otherwise the offset changes only on request, so a
    // field scrolled by other means is not pulled back to the caret each time.
    if (contentWidth < m_Position.get_width())
        scrollOffset.x = 0;
    else if (m_RevealCursor)
    {
        // Scrolls just far enough to show the caret: at x = 250 in a view 200 wide with offset 0,
        // the new offset is 50.
        if (graphicalCursorPos.x + 1 > scrollOffset.x + view.get_width())
            scrollOffset.x = graphicalCursorPos.x - view.get_width();
        if (graphicalCursorPos.x < scrollOffset.x + padLeft)
            scrollOffset.x = graphicalCursorPos.x - padLeft;
    }
    if (contentHeight < view.get_height())
        scrollOffset.y = 0;
    else if (m_RevealCursor)
    {
        // Tests the bottom of the caret's line. With the caret at y = 300, line height 16, view
        // height 200 and top padding 3, 316 exceeds 203 and the offset becomes 113, which puts the
        // line's bottom on the lower edge.
        if (graphicalCursorPos.y + lineHeight > scrollOffset.y + view.get_height() + padTop)
            scrollOffset.y = graphicalCursorPos.y - view.get_height() - padTop + lineHeight;
        if (graphicalCursorPos.y < scrollOffset.y + padTop)
            scrollOffset.y = graphicalCursorPos.y - padTop;
    }
    // After text has been removed the old offset may leave empty space below the last line, so it
    // is pulled back towards the end of the content.
    if (scrollOffset.y > 0 && contentHeight - scrollOffset.y < view.get_height())
        scrollOffset.y = contentHeight - view.get_height() - padTop - padBottom;
    // The line above can go below zero: content 203 high in a view of 200 with padding 3 and 3
    // gives -3.
    scrollOffset.y = std::max(scrollOffset.y, 0.0f);
    // The request is used up here, so the next call leaves the offset to the user until the caret
    // moves again.
    m_RevealCursor = false;
}

void TextEditor::UpdateScrollOffsetIfNeeded(Event* e)
{
    if (e == nullptr)
        script::RaiseNullReference(nullptr);
    const int32_t type = e->get_type();
    // Layout and repaint passes keep the offset that the last input event produced.
    if (type != kRepaint && type != kLayout)
        UpdateScrollOffset();
}

void TextEditor::DrawCursor(script::String* newText)
{
    if (newText == nullptr)
        script::RaiseNullReference(nullptr);
    GUIStyle* s = Style();
    // The content is lent to the drawing for the rest of this method; the real text is kept here
    // and put back at the end.
    script::String* kept = get_text();
    int32_t k = m_CursorIndex;
    script::String* composition = Input::get_compositionString();
    const int32_t compositionLength = script::StringLength(composition);
    if (compositionLength > 0)
    {
        std::u16string t(script::StringChars(newText), script::StringChars(newText) + script::StringLength(newText));
        // The indices belong to the editor's own text, and newText may be shorter, so both are
        // limited to its length before they cut it.
        const size_t ci = std::min(size_t(m_CursorIndex), t.size()), si = std::min(size_t(m_SelectIndex), t.size());
        // Text still being composed in the input method is shown at the caret without becoming
        // part of the editor's text. "abcd" with both ends at 2 and composition "xy" is drawn as
        // "abxycd", and k moves from 2 to 4.
        std::u16string shown = t.substr(0, ci);
        shown.append(script::StringChars(composition), size_t(compositionLength));
        shown.append(t.substr(si));
        // Goes to m_Content and not through the editor's set_text, whose clamps could change the
        // caret while drawing.
        m_Content->set_text(FromU16(shown));
        k += compositionLength;
    }
    else
        m_Content->set_text(newText);
    graphicalCursorPos = s->GetCursorPixelPosition(LocalRect(), m_Content, k);
    const Vector2 offset = s->get_contentOffset();
    // Scrolling is done by shifting the style's content offset for this one draw.
    s->set_contentOffset(Vector2{offset.x - scrollOffset.x, offset.y - scrollOffset.y});
    s->set_clipOffset(scrollOffset);
    // Places the input method's window: from content to field coordinates, minus the scroll, and
    // one line height down so that it sits below the caret's line.
    Input::set_compositionCursorPos(
        Vector2{graphicalCursorPos.x + m_Position.get_x() - scrollOffset.x,
                graphicalCursorPos.y + m_Position.get_y() + s->get_lineHeight() - scrollOffset.y});
    // While composing, the highlighted range is the composition and not the selection.
    if (compositionLength > 0)
        s->DrawWithTextSelection(m_Position, m_Content, controlID, m_CursorIndex, m_CursorIndex + compositionLength,
                                 true);
    else
        s->DrawWithTextSelection(m_Position, m_Content, controlID, m_CursorIndex, m_SelectIndex);
    // The style outlives this call and may serve other controls, so its offset is restored and its
    // clip offset is set back to zero.
    s->set_contentOffset(offset);
    s->set_clipOffset(Vector2{0, 0});
    m_Content->set_text(kept);
}

void TextEditor::SaveBackup()
{
    // The text and both indices are taken together, since the indices mean nothing without the
    // text they point into.
    oldText = get_text();
    oldPos = m_CursorIndex;
    oldSelectPos = m_SelectIndex;
}

void RegisterTextEditor(script::ImageBuilder& image)
{
    using T = TextEditor;
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    // Fields marked kPrivate hold the editor's inner state; those without the mark, such as style
    // and multiline, can be written by scripts at any time. The clipboard and delete commands are
    // registered without their Do prefix. PerformOperation is not in the list, so by name the
    // movement commands are reached through HandleKeyEvent.
    image.Class<T>("ZazavEngine", "TextEditor")
        .Field("keyboardOnScreen", &T::keyboardOnScreen)
        .Field("controlID", &T::controlID)
        .Field("style", &T::style)
        .Field("multiline", &T::multiline)
        .Field("isPasswordField", &T::isPasswordField)
        .Field("scrollOffset", &T::scrollOffset)
        .Field("graphicalCursorPos", &T::graphicalCursorPos)
        .Field("graphicalSelectCursorPos", &T::graphicalSelectCursorPos)
        .Field("m_HasFocus", &T::m_HasFocus, kPrivate)
        .Field("m_Content", &T::m_Content, kPrivate)
        .Field("m_Position", &T::m_Position, kPrivate)
        .Field("m_CursorIndex", &T::m_CursorIndex, kPrivate)
        .Field("m_SelectIndex", &T::m_SelectIndex, kPrivate)
        .Field("m_RevealCursor", &T::m_RevealCursor, kPrivate)
        .Field("m_MouseDragSelectsWholeWords", &T::m_MouseDragSelectsWholeWords, kPrivate)
        .Field("m_DblClickInitPos", &T::m_DblClickInitPos, kPrivate)
        .Field("m_DblClickSnapping", &T::m_DblClickSnapping, kPrivate)
        .Field("m_bJustSelected", &T::m_bJustSelected, kPrivate)
        .Field("oldText", &T::oldText, kPrivate)
        .Field("oldPos", &T::oldPos, kPrivate)
        .Field("oldSelectPos", &T::oldSelectPos, kPrivate)
        .Static("s_Keyactions", &T::s_Keyactions, kPrivate | script::kFieldStatic)
        .Constructor(&T::Construct)
        .Property("text", &T::get_text, &T::set_text)
        .Property("position", &T::get_position, &T::set_position)
        .Property("cursorIndex", &T::get_cursorIndex, &T::set_cursorIndex)
        .Property("selectIndex", &T::get_selectIndex, &T::set_selectIndex)
        .Property("hasSelection", &T::get_hasSelection)
        .Method(ZZ_MEMBER(T, OnFocus))
        .Method(ZZ_MEMBER(T, OnLostFocus))
        .Method(ZZ_MEMBER(T, HandleKeyEvent))
        .Method(ZZ_MEMBER(T, DeleteSelection))
        .Method(ZZ_MEMBER(T, ReplaceSelection))
        .Method(ZZ_MEMBER(T, Insert))
        .Method(ZZ_MEMBER(T, MoveCursorToPosition))
        .Method(ZZ_MEMBER(T, SelectToPosition))
        .Method(ZZ_MEMBER(T, SelectCurrentWord))
        .Method(ZZ_MEMBER(T, SelectCurrentParagraph))
        .Method(ZZ_MEMBER(T, DrawCursor))
        .Method(ZZ_MEMBER(T, SaveBackup))
        .Method("Copy", &T::DoCopy)
        .Method("Cut", &T::DoCut)
        .Method("Paste", &T::DoPaste)
        .Method("SelectAll", &T::DoSelectAll)
        .Method("SelectNone", &T::DoSelectNone)
        .Method("Backspace", &T::DoBackspace)
        .Method("Delete", &T::DoDelete);
}
} // namespace ZazavEngine
