// The uploaded events, their envelope and the batch header, read back with
// Python's json (keeping member order), plus the JSON writer's nesting.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Runtime/Connect/CloudServiceEvents.h"
#include "Runtime/Connect/JsonObjectWriter.h"
#include "tests/support/scratch/ScratchFolder.h"

using namespace ZazavEngine::Connect;
using ZazavEngine::CloudWebService::CloudServiceEvent;

namespace
{
// Python's reading of the text: "compact" when re-dumping it without white
// space gives the same text back, then the member names of the object at
// the path (a dotted list of member names), joined with ",".
std::string PythonView(const std::string& json, const std::string& path = "")
{
    ScratchFolder folder("eventjson");
    const std::string file = folder.Path() + "/event.json";
    std::ofstream(file, std::ios::binary) << json;
    const std::string script =
        "import json,sys\n"
        "t=open(sys.argv[1]).read()\n"
        "d=json.loads(t)\n"
        "c='compact' if json.dumps(d,separators=(',',':'))==t else 'loose'\n"
        "for p in [x for x in sys.argv[2].split('.') if x]: d=d[p]\n"
        "print(c+':'+','.join(d.keys()),end='')\n";
    const std::string scriptFile = folder.Path() + "/view.py";
    std::ofstream(scriptFile) << script;
    std::string out;
    if (FILE* p = popen(("python3 " + scriptFile + " " + file + " '" + path + "' 2>&1").c_str(), "r"))
    {
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr)
            out += buffer;
        pclose(p);
    }
    return out;
}

std::string Json(const CloudServiceEvent& event, uint32_t version = 0, const char* prefix = nullptr)
{
    std::string text = "previous text";
    CloudServiceEvent::ToJsonString(event, text, version, prefix);
    return text;
}
} // namespace

TEST(CloudServiceEvents, OptionalMembersAreLeftOut)
{
    AppInstallEvent install;
    install.ts = 1700000000123ull;
    install.zazavVersion = "5.5.1p4";
    EXPECT_EQ(R"({"type":"appInstall","ts":1700000000123,"zazav_ver":"5.5.1p4"})", Json(install));
    EXPECT_EQ("compact:type,ts,zazav_ver", PythonView(Json(install)));

    AppUpdateEvent update;
    update.appVersion = "2.0";
    EXPECT_EQ(R"({"type":"appUpdate","ts":0,"app_ver":"2.0"})", Json(update));
    EXPECT_EQ(1, update.GetPriority());

    AppRunningEvent running(0, 0, 0, 0);
    EXPECT_EQ("compact:type,ts,duration,local_time_offset", PythonView(Json(running)));
    AppRunningEvent busy(5000, 4000, 3000, 2000);
    busy.localTimeOffset = -3600000;
    EXPECT_EQ(R"({"type":"appRunning","ts":0,"duration":5000,"focus_duration":4000,"play_duration":3000,)"
              R"("user_duration":2000,"local_time_offset":-3600000})",
              Json(busy));
}

TEST(CloudServiceEvents, EnvelopeByVersionAndPrefix)
{
    AppStartEvent start;
    start.ts = 42;
    EXPECT_EQ(R"({"type":"appStart","ts":42})", Json(start, 0));
    EXPECT_EQ(R"({"type":"appStart.v1","msg":{"ts":42}})", Json(start, 1));
    AppStopEvent stop;
    EXPECT_EQ(R"({"type":"appStop.v3","msg":{"ts":0}})", Json(stop, 3));
    EXPECT_EQ(R"({"type":"analytics.appStop.v4294967295","msg":{"ts":0}})", Json(stop, 4294967295u, "analytics"));
    EXPECT_EQ("compact:type,msg", PythonView(Json(stop, 3)));
}

TEST(CloudServiceEvents, DeviceInfoForms)
{
    DeviceInfoEvent ads("ABCD-1234", true);
    EXPECT_EQ(R"({"type":"deviceInfo","ts":0,"adsid":"ABCD-1234","ads_tracking":true})", Json(ads));
    EXPECT_EQ(2, ads.GetPriority());

    const char* kFull = "compact:ts,os_ver,app_ver,engine_ver,debug_build,device_info_hash,make,model,cpu,"
                        "cpu_count,cpu_freq,ram,vram,screen,dpi,platformid,lang,sensors,flags,deviceid,app_name,"
                        "app_build_ver,gfx_name,gfx_vendor,gfx_ver,gfx_driver,gfx_shader,gfx_api,gfx_tex,gfx_rt,"
                        "gfx_flags";
    DeviceInfoEvent noId("", false);
    EXPECT_EQ(kFull, PythonView(Json(noId, 1), "msg")) << "an empty identifier falls back to the full form";

    DeviceInfoEvent full;
    full.CollectDetails();
    EXPECT_EQ(kFull, PythonView(Json(full, 1), "msg"));
    EXPECT_EQ("5.5.1p4", full.engineVersion);
    EXPECT_EQ(8u, full.platformId);

    full.vrDeviceName = "Cardboard";
    full.vrDevices = {"cardboard", "daydream"};
    const std::string withVr = Json(full, 1);
    EXPECT_NE(std::string::npos, withVr.find(R"("vr_device_name":"Cardboard","vr_devices":["cardboard","daydream"],)"))
        << withVr;
}

TEST(CloudServiceEvents, DeviceHashDependsOnlyOnTheSixValues)
{
    DeviceInfoEvent a, b;
    a.CollectDetails();
    b.model = "something else";
    b.ram = 123;
    EXPECT_EQ(a.deviceInfoHash, b.deviceInfoHash);
    const uint32_t base = DeviceInfoHash("iOS 17", "1.0", "5.5.1p4", false, "", "");
    EXPECT_EQ(base, DeviceInfoHash("iOS 17", "1.0", "5.5.1p4", false, "", ""));
    EXPECT_NE(base, DeviceInfoHash("iOS 17", "1.0", "5.5.1p4", true, "", ""));
    EXPECT_NE(base, DeviceInfoHash("iOS 17", "1.1", "5.5.1p4", false, "", ""));
    // Joined without separators, so moving a character between values keeps the hash.
    EXPECT_EQ(DeviceInfoHash("a", "bc", "", false, "", ""), DeviceInfoHash("ab", "c", "", false, "", ""));
}

TEST(CloudServiceEvents, CommonHeaderMembers)
{
    CommonHeader header;
    std::string text;
    CommonHeader::ToJsonString(header, text);
    EXPECT_EQ(R"({"appid":"","userid":"","sessionid":0,"platform":"","platformid":0,"sdk_ver":""})", text);

    header.appid = "app";
    header.sessionid = 0x7FFFFFFF12345678ull;
    header.debugDevice = true;
    header.deviceId = "dev";
    header.cloudProjectId = "proj";
    CommonHeader::ToJsonString(header, text);
    EXPECT_EQ("compact:appid,userid,sessionid,platform,platformid,sdk_ver,debug_device,cloudprojectid,deviceid",
              PythonView(text));
    EXPECT_NE(std::string::npos, text.find("\"sessionid\":9223372032865228408")) << text;
}

TEST(JsonObjectWriter, NestingEscapesAndPrettyForm)
{
    JsonObjectWriter writer;
    writer.Transfer(std::string("quote \" and \\ and \n"), "s");
    writer.Transfer(int32_t{-5}, "i");
    writer.Transfer(1.5, "d");
    writer.TransferArray("list", [](JsonObjectWriter& array) {
        array.Transfer(uint32_t{1}, "ignored");
        array.TransferObject("ignored too", [](JsonObjectWriter& o) { o.Transfer(false, "b"); });
    });
    writer.TransferObject("empty", nullptr);
    EXPECT_EQ(R"({"s":"quote \" and \\ and \n","i":-5,"d":1.5,"list":[1,{"b":false}],"empty":{}})",
              writer.ToString());
    EXPECT_EQ("compact:s,i,d,list,empty", PythonView(writer.ToString()));
    EXPECT_EQ("{\n    \"s\": \"quote \\\" and \\\\ and \\n\",\n", writer.ToString(true).substr(0, 37));
}
