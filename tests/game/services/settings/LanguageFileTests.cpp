// The toolkit's language files and the language popup, with a recording
// host (preferences, resources, UI-root broadcasts) and a recording popup.

#include <map>

#include "game/services/LanguageFileLocalizer.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;

// Keeps preferences and resources in maps that a test fills directly, and counts or lists the
// requests that have no result to inspect.
class RecordingHost : public LanguageHost
{
public:
    std::optional<std::string> GetStoredLanguage(const char* key) override
    {
        auto it = prefs.find(key);
        return it == prefs.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void StoreLanguage(const char* key, const std::string& name) override { prefs[key] = name; }
    void DeleteStoredLanguage(const char* key) override
    {
        prefs.erase(key);
        // Counts requests, whether or not the key was there.
        ++deletes;
    }
    LanguageFileRef LoadResource(const std::string& name) override
    {
        auto it = resources.find(name);
        return it == resources.end() ? nullptr : it->second;
    }
    void Broadcast(const char* message, LanguageFileLocalizer*) override { broadcasts.push_back(message); }
    // Only counts the request. The object stays alive, so a test that made one still has to delete
    // it.
    void DestroyObjectOf(LanguageFileLocalizer*) override { ++destroyed; }

    std::map<std::string, std::string> prefs;
    std::map<std::string, LanguageFileRef> resources;
    std::vector<std::string> broadcasts;
    int deletes = 0, destroyed = 0;
};

class RecordingPopup : public LanguagePopupList
{
public:
    void ClearItems() override { items.clear(); }
    void AddItem(const std::string& item) override { items.push_back(item); }
    void SetValue(const std::string& v) override { value = v; }
    std::string GetValue() const override { return value; }
    // The leftover entry reveals whether a popup's items were cleared.
    std::vector<std::string> items{"old"};
    std::string value;
};

LanguageFileRef File(const std::string& name, const std::string& bytes)
{
    return std::make_shared<LanguageFile>(LanguageFile{name, bytes});
}

class LanguageFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LanguageHost::Install(&host);
        LanguageFileLocalizer::ResetInstance();
    }
    void TearDown() override
    {
        LanguageFileLocalizer::ResetInstance();
        LanguageHost::Install(nullptr);
    }
    // A scene's component: its files set before it wakes.
    LanguageFileLocalizer* Wake(std::vector<LanguageFileRef> files, const std::string& starting = "English")
    {
        auto* l = new LanguageFileLocalizer();
        // Files and starting language have to be in place first, because Awake chooses and loads
        // the language from them.
        l->languages = std::move(files);
        l->startingLanguage = starting;
        l->Awake();
        return l;
    }
    RecordingHost host;
};

// The sample packs one rule into each line: the byte order mark and the comment line go, blanks
// around key and value are trimmed, a written \n becomes a line break, the first equals sign
// splits, lines lacking a key, a value or the sign are skipped, a later Title wins, and control
// characters before Tail are dropped.
TEST_F(LanguageFileTest, LinesReadIntoTheDictionary)
{
    auto d = ReadLanguageDictionary("\xEF\xBB\xBF// comment = no\n  Title = Main Menu \r\nBody=Line one\\nLine two\n"
                                    "Eq = a = b\nNoValue =\n=NoKey\nplain line\nTitle = Later\n\x01\x02Tail=end");
    // Copied into an ordered map so that the comparison does not depend on the dictionary's own
    // type or order.
    std::map<std::string, std::string> sorted(d.begin(), d.end());
    std::map<std::string, std::string> expected{
        {"Title", "Later"}, {"Body", "Line one\nLine two"}, {"Eq", "a = b"}, {"Tail", "end"}};
    EXPECT_EQ(sorted, expected);
}

TEST_F(LanguageFileTest, AStoredLanguageWithoutAFileFallsBackToTheFirstListed)
{
    host.prefs[LanguageFileLocalizer::kPrefKey] = "Klingon";
    LanguageFileLocalizer* l = Wake({File("French", "Hello = Bonjour"), File("German", "Hello = Hallo")});
    EXPECT_EQ(LanguageFileLocalizer::s_Instance, l);
    // The useless stored name is deleted once, then replaced by French. The default starting
    // language, English, has no file here either.
    EXPECT_EQ(host.deletes, 1);
    EXPECT_EQ(l->get_CurrentLanguage(), "French");
    EXPECT_EQ(host.prefs[LanguageFileLocalizer::kPrefKey], "French");
    EXPECT_EQ(l->Get("Hello"), "Bonjour");

    // A language that only the resources have.
    host.resources["Italian"] = File("Italian", "Hello = Ciao");
    // No listed file has this name, so the text comes from the host's LoadResource.
    l->set_CurrentLanguage("Italian");
    EXPECT_EQ(l->Get("Hello"), "Ciao");

    // Unknown later: the dictionary is cleared, the key deleted, the name kept.
    l->set_CurrentLanguage("Elvish");
    EXPECT_TRUE(l->dictionary.empty());
    EXPECT_EQ(host.prefs.count(LanguageFileLocalizer::kPrefKey), 0u);
    EXPECT_EQ(l->get_CurrentLanguage(), "Italian");
}

TEST_F(LanguageFileTest, TheCurrentLanguageIsNotReloadedAndLookupsFollowTheSuffix)
{
    LanguageFileLocalizer* l =
        Wake({File("English", "Start = Start\nStart Mobile = Tap to start\nQuit = Quit")}, "English");
    ASSERT_EQ(l->loads, 1);
    ASSERT_EQ(host.broadcasts.size(), 1u);
    EXPECT_EQ(host.broadcasts[0], LanguageFileLocalizer::kBroadcastMessage);
    // Choosing the current language again must neither load nor broadcast, as the two unchanged
    // counts show.
    l->set_CurrentLanguage("English");
    EXPECT_EQ(l->loads, 1);
    EXPECT_EQ(host.broadcasts.size(), 1u);
    // Get tries the key with " Mobile" added before the plain key, and returns the key itself when
    // neither exists.
    EXPECT_EQ(l->Get("Start"), "Tap to start");
    EXPECT_EQ(l->Get("Quit"), "Quit");
    EXPECT_EQ(l->Get("Missing key"), "Missing key");
    // Only the suffixed entry, and a suffixed key looked up itself.
    l->Set("Custom", {{"Back Mobile", "Swipe back"}, {"Back Mobile Mobile", "Deep"}, {"Solo", "x"}});
    EXPECT_EQ(l->Get("Back"), "Swipe back");
    // The suffix is added even to a key that already has it, so "Back Mobile Mobile" is found
    // ahead of the exact entry.
    EXPECT_EQ(l->Get("Back Mobile"), "Deep");
    EXPECT_EQ(l->Get("Solo"), "x");
    // Set replaced the whole dictionary, so this is the key handed back and not the earlier entry.
    EXPECT_EQ(l->Get("Start"), "Start");
    l->Set("English", {{"Start", "Start"}, {"Start Mobile", "Tap to start"}});
    EXPECT_EQ(LanguageFileLocalizer::Localize("Start"), "Tap to start");

    // A second copy in a later scene goes; the first stays the instance.
    auto* copy = new LanguageFileLocalizer();
    // With an instance already present, Awake asks the host to destroy the newcomer's object and
    // leaves s_Instance alone.
    copy->Awake();
    EXPECT_EQ(host.destroyed, 1);
    EXPECT_EQ(LanguageFileLocalizer::s_Instance, l);
    delete copy;
    // Called directly, so the object itself survives: it gives up the instance here and claims it
    // again in OnEnable.
    l->OnDestroy();
    EXPECT_FALSE(LanguageFileLocalizer::get_IsActive());
    l->OnEnable();
    EXPECT_EQ(LanguageFileLocalizer::s_Instance, l);
}

TEST_F(LanguageFileTest, PopupListsTheFilesAndSwitchesTheLanguage)
{
    LanguageFileLocalizer* l =
        Wake({File("English", "A = a"), nullptr, File("French", "A = b")}, "French");
    RecordingPopup popup;
    LanguageSelectionPopup selector;
    selector.Start(&popup);
    // The null entry among the files is skipped, and the leftover item is cleared before the names
    // go in.
    EXPECT_EQ(popup.items, (std::vector<std::string>{"English", "French"}));
    EXPECT_EQ(popup.value, "French");
    EXPECT_TRUE(selector.registered);
    popup.value = "English";
    selector.OnChange(&popup);
    EXPECT_EQ(l->get_CurrentLanguage(), "English");
    // A second change event with the same value must not load the file again.
    int loads = l->loads;
    selector.OnChange(&popup);
    EXPECT_EQ(l->loads, loads);

    // An empty list leaves the items; a pick still switches by its text.
    l->languages.clear();
    host.resources["German"] = File("German", "A = c");
    RecordingPopup other;
    LanguageSelectionPopup second;
    second.Start(&other);
    // With no files to list, Start does not even clear the popup.
    EXPECT_EQ(other.items, std::vector<std::string>{"old"});
    other.value = "German";
    // German is not in the emptied list, so the switch goes by the popup's text and loads from the
    // resources.
    second.OnChange(&other);
    EXPECT_EQ(l->Get("A"), "c");
}
} // namespace
