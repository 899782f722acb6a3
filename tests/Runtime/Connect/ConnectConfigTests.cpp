// The configuration record read from "connect" sections (partial, mistyped
// and broken ones among them), the reader's coercions, and the persistent
// values' text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Connect/JsonObjectReader.h"
#include "tests/support/LogCapture.h"

using namespace ZazavEngine::Connect;

namespace
{
// Reads the section over a freshly constructed configuration, so a member the text leaves out
// shows its construction value in the result. The tests below lean on this: they give one or two
// members and compare the rest with the defaults. The broken-text test keeps its own object
// instead, because it reads into the same one repeatedly.
ConnectConfig ReadSection(const std::string& section)
{
    ConnectConfig config;
    JsonObjectReader reader(section);
    config.Read(reader);
    return config;
}

// The retry cases expect this whole list back whenever the text yields no usable delay.
const std::vector<int32_t> kDefaultRetries = {1, 2, 30, 60, 120, 300};
} // namespace

TEST(ConnectConfig, Defaults)
{
    const ConnectConfig c;
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(-1, c.protocolVersion);
    EXPECT_EQ(3600u, c.appRunningEventTimeoutInSec);
    EXPECT_EQ(1800, c.session.resumeTimeoutInSec);
    EXPECT_EQ(kDefaultRetries, c.session.retryDelaysInSec);
    EXPECT_EQ(300u, c.session.grouping.maxNumInQueue);
    EXPECT_EQ(2592000u, c.session.grouping.archivedSessionExpiryTimeInSec);
    // Only the path is compared, so the host part of the default end points can change without
    // touching this test.
    EXPECT_NE(std::string::npos, c.eventsEndPoint.find("/v1/events"));
    EXPECT_NE(std::string::npos, c.newEventsEndPoint.find("/v1/events"));
}

TEST(ConnectConfig, SessionValuesAndRetryLists)
{
    // A resume timeout of 0 counts as not given and leaves 1800, while 60 is taken as it is.
    EXPECT_EQ(1800, ReadSection(R"({"session":{"resume_timeout_in_sec":0}})").session.resumeTimeoutInSec);
    EXPECT_EQ(60, ReadSection(R"({"session":{"resume_timeout_in_sec":60}})").session.resumeTimeoutInSec);

    // Builds "[1,2,...,25]", the closing bracket taking the place of the comma after 25. The
    // expected list stops at 20, which is the most delays the configuration keeps.
    std::string twentyFive = "[";
    for (int i = 1; i <= 25; ++i)
        twentyFive += std::to_string(i) + (i < 25 ? "," : "]");
    std::vector<int32_t> firstTwenty;
    for (int i = 1; i <= 20; ++i)
        firstTwenty.push_back(i);
    // Zeros are dropped and the other delays keep their order, so [5,0,10] gives 5 and 10. If
    // nothing is left, as with [0,0], the default list stands. Entries are coerced one by one: the
    // string "7" becomes 7 and 2.9 is cut to 2.
    const struct
    {
        std::string retries;
        std::vector<int32_t> expected;
    } cases[] = {
        {"[0,0]", kDefaultRetries},
        {"[]", kDefaultRetries},
        {"[5,0,10]", {5, 10}},
        {"[\"7\",2.9]", {7, 2}},
        {"\"not a list\"", kDefaultRetries},
        {twentyFive, firstTwenty},
    };
    // The text is pasted in raw, so each case brings its own brackets or quotes and can also stand
    // for a value that is no list.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected,
                  ReadSection(R"({"session":{"dispatch_retry_in_sec":)" + c.retries + "}}").session.retryDelaysInSec)
            << c.retries;
}

TEST(ConnectConfig, GroupingMembersChangeAlone)
{
    // One member is given and the other six are compared with a constructed record, which shows
    // that a partial "grouping" object is merged and does not replace the whole record.
    const GroupingConfig defaults;
    const GroupingConfig one = ReadSection(R"({"session":{"grouping":{"max_num_in_group":7}}})").session.grouping;
    EXPECT_EQ(7u, one.maxNumInGroup);
    EXPECT_EQ(defaults.maxNumInQueue, one.maxNumInQueue);
    EXPECT_EQ(defaults.minWaitNumInGroup, one.minWaitNumInGroup);
    EXPECT_EQ(defaults.maxTimeoutInSec, one.maxTimeoutInSec);
    EXPECT_EQ(defaults.archivedSessionExpiryTimeInSec, one.archivedSessionExpiryTimeInSec);
    EXPECT_EQ(defaults.maxContinuousRequest, one.maxContinuousRequest);
    EXPECT_EQ(defaults.maxContinuousRequestTimeoutInSec, one.maxContinuousRequestTimeoutInSec);

    EXPECT_EQ(250u, ReadSection(R"({"session":{"grouping":{"max_num_in_queue":"250"}}})").session.grouping.maxNumInQueue);
    // Not an object: skipped whole.
    EXPECT_EQ(300u, ReadSection(R"({"session":{"grouping":[1]}})").session.grouping.maxNumInQueue);
    // The same holds one level up: a "session" that is a string leaves the session values alone.
    EXPECT_EQ(1800, ReadSection(R"({"session":"soon"})").session.resumeTimeoutInSec);
}

TEST(ConnectConfig, MemberCoercions)
{
    // An absent member keeps its default (-1 in the last row, 3600 in the one before), but one
    // that is present with an unusable value does not: null and {} become 0. Numbers are cut
    // towards zero, text gives its leading digits ("3 apples" is 3), and 1e30 stops at the largest
    // 32-bit value. For the flag, "TRUE" is true and "yes" false, and 0.5 is true because it is
    // not cut to 0 first.
    const struct
    {
        const char* section;
        bool enabled;
        int32_t protocol;
        uint32_t timeout;
    } cases[] = {
        {R"({"enabled":false,"protocol_version":2,"app_running_event_timeout_in_sec":10})", false, 2, 10},
        {R"({"enabled":"TRUE","protocol_version":"3 apples","app_running_event_timeout_in_sec":12.7})", true, 3, 12},
        {R"({"enabled":"yes","protocol_version":null,"app_running_event_timeout_in_sec":{}})", false, 0, 0},
        {R"({"enabled":0.5,"protocol_version":-1})", true, -1, 3600},
        {R"({"enabled":[],"app_running_event_timeout_in_sec":1e30})", false, -1, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
    {
        const ConnectConfig config = ReadSection(c.section);
        EXPECT_EQ(c.enabled, config.enabled) << c.section;
        EXPECT_EQ(c.protocol, config.protocolVersion) << c.section;
        EXPECT_EQ(c.timeout, config.appRunningEventTimeoutInSec) << c.section;
    }
    // A string end point of the wrong type is left as it was.
    EXPECT_EQ(ConnectConfig().eventsEndPoint, ReadSection(R"({"events_end_point":5})").eventsEndPoint);
    EXPECT_EQ("http://127.0.0.1:1/v1/events",
              ReadSection(R"({"events_end_point":"http://127.0.0.1:1/v1/events"})").eventsEndPoint);
}

TEST(ConnectConfig, BrokenTextKeepsThePreviousConfiguration)
{
    // The same object goes through all the inputs. Its 4 and 90 differ from the defaults -1 and
    // 1800, so a read that reset the values would show just as one that changed them.
    ConnectConfig config;
    {
        JsonObjectReader good(R"({"protocol_version":4,"session":{"resume_timeout_in_sec":90}})");
        config.Read(good);
    }
    // Nesting this deep would exhaust the stack of a parser that recursed without a limit.
    std::string deep(100000, '[');
    // The string is never closed, yet a complete protocol_version of 7 stands before it. The 7
    // must not reach the configuration, so nothing may be applied before the whole text has
    // parsed.
    std::string huge = R"({"protocol_version":7,"pad":")" + std::string(10 * 1024 * 1024, 'x');
    const std::string inputs[] = {
        "", "not json", R"({"protocol_version":5,"session":{"resume)", "[1,2]", "\"text\"", "null", deep, huge,
    };
    for (const std::string& text : inputs)
    {
        // Made before the reader so that messages from parsing are caught, and anew for each input
        // so that the count below belongs to one text.
        LogCapture log;
        JsonObjectReader reader(text);
        EXPECT_FALSE(reader.IsValid());
        config.Read(reader);
        EXPECT_EQ(4, config.protocolVersion);
        EXPECT_EQ(90, config.session.resumeTimeoutInSec);
        // These three are well-formed JSON whose root is not an object. The reader is invalid for
        // them too, but logs nothing; the others log exactly one parse error.
        const bool isJson = text == "[1,2]" || text == "\"text\"" || text == "null";
        EXPECT_EQ(isJson ? 0u : 1u, log.Entries().size()) << text.substr(0, 40);
        if (!isJson)
        {
            EXPECT_TRUE(log.Contains("JSON parse error: ")) << text.substr(0, 40);
        }
    }
}

TEST(PersistentValues, TextRoundTripAndReset)
{
    PersistentValues values;
    std::string text;
    PersistentValues::ToJsonString(values, text);
    EXPECT_EQ(R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"","app_ver":"",)"
              R"("custom_event_time":0,"custom_event_count":0})",
              text);

    // The quotes have to be escaped on writing and restored on reading for the two texts to match.
    values.configEtag = "\"abc\"";
    // With all bits set, a trip through a signed 32-bit number would come back as -1. The event
    // time below likewise does not fit in 32 bits.
    values.appInfoHash = 0xFFFFFFFFu;
    values.appInstalled = true;
    values.engineVersion = "5.5.1p4";
    values.appVersion = "1.2";
    values.customEventTime = 1700000000000ull;
    values.customEventCount = 9;
    PersistentValues::ToJsonString(values, text);
    PersistentValues back;
    ASSERT_TRUE(PersistentValues::FromJsonString(back, text));
    std::string again;
    PersistentValues::ToJsonString(back, again);
    // Comparing the second text with the first covers all the written members at once.
    EXPECT_EQ(text, again);

    // Reset clears the etag, hash, installed flag and event values but leaves the engine and
    // application versions.
    values.Reset();
    PersistentValues::ToJsonString(values, text);
    EXPECT_EQ(R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"5.5.1p4","app_ver":"1.2",)"
              R"("custom_event_time":0,"custom_event_count":0})",
              text);
}

TEST(PersistentValues, EmptyOrGarbageTextGivesConstructionValues)
{
    const PersistentValues fresh;
    std::string freshText;
    PersistentValues::ToJsonString(fresh, freshText);
    PersistentValues values;
    // Only the empty text has its return value checked; for the garbage below just the resulting
    // values count.
    EXPECT_FALSE(PersistentValues::FromJsonString(values, ""));
    LogCapture log;
    // Control bytes, an object cut off inside a value, and valid JSON of the wrong kind. Each gets
    // a new object, so nothing carries over from the text before.
    for (const char* garbage : {"\x01\x02garbage", "{\"app_installed\":tru", "[]"})
    {
        PersistentValues v;
        PersistentValues::FromJsonString(v, garbage);
        std::string text;
        PersistentValues::ToJsonString(v, text);
        EXPECT_EQ(freshText, text) << garbage;
    }
}
