// Internet radio against a real Icecast fed by ffmpeg: stations added and
// imported with the config command, a device tuning in through the relay
// (directly and behind a redirector), the titles Icecast is given logged
// once each, the relayed audio free of metadata and clean for mpg123, a
// browser's pls, and a station that ends.
#include "ServerProcess.h"
#include "support/AudioTools.h"
#include "support/ChildProcess.h"
#include "support/DeviceSimulator.h"
#include "support/LoopbackClient.h"
#include "support/RequireTool.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tb::test {
namespace {

using namespace std::chrono_literals;

// Icecast on 127.0.0.1 with its configuration and logs in `work`. As root
// it must drop to nobody, who then needs to write there.
class Icecast {
public:
    explicit Icecast(const TempDir& work) : port(FreePort()) {
        std::filesystem::permissions(work.Path(), std::filesystem::perms::all);
        std::string owner = geteuid() == 0 ? "<changeowner><user>nobody</user>"
                                             "<group>nogroup</group></changeowner>"
                                           : "";
        std::string config = work.Write(
            "icecast.xml",
            "<icecast><limits><clients>100</clients><sources>4</sources>"
            "<source-timeout>5</source-timeout><burst-size>0</burst-size></limits>"
            "<authentication><source-password>src</source-password><admin-user>admin</admin-user>"
            "<admin-password>adm</admin-password></authentication><hostname>127.0.0.1</hostname>"
            "<listen-socket><port>" +
                std::to_string(port) +
                "</port><bind-address>127.0.0.1</bind-address></listen-socket>"
                "<paths><basedir>/usr/share/icecast2</basedir><logdir>" +
                work.Path() +
                "</logdir><webroot>/usr/share/icecast2/web</webroot>"
                "<adminroot>/usr/share/icecast2/admin</adminroot></paths>"
                "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>"
                "<loglevel>3</loglevel></logging><security><chroot>0</chroot>" +
                owner + "</security></icecast>");
        process_ = std::make_unique<ChildProcess>("icecast2 -c " + ShellQuote(config),
                                                  work / "icecast.out");
    }
    std::string Url(const std::string& mount) const {
        return "http://127.0.0.1:" + std::to_string(port) + mount;
    }
    // Icecast's StreamTitle for the mount from now on.
    void SetTitle(const std::string& mount, const std::string& title) const {
        CommandResult set =
            RunCommand("curl -s -m 5 -G -u admin:adm " + ShellQuote(Url("/admin/metadata")) +
                       " --data-urlencode " + ShellQuote("mount=" + mount) +
                       " --data mode=updinfo " + "--data-urlencode " + ShellQuote("song=" + title));
        EXPECT_NE(set.output.find("Metadata update successful"), std::string::npos) << set.output;
    }

    const int port;

private:
    std::unique_ptr<ChildProcess> process_;
};

// Waits until `url` answers 200; false after 10 s.
bool Answers(const std::string& url) {
    for (int i = 0; i < 100; ++i) {
        if (RunCommand("curl -s -o /dev/null -m 1 -w '%{http_code}' " + ShellQuote(url)).output ==
            "200")
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(RadioRelayTest, DevicesHearIcecastThroughTheRelayAndTheTitlesAreLoggedOnce) {
    TB_REQUIRE_TOOL(HaveLame(), "lame");
    for (const char* tool : {"icecast2", "ffmpeg", "mpg123", "curl", "python3"})
        TB_REQUIRE_TOOL(RunCommand(std::string("command -v ") + tool).status == 0, tool);
    TempDir work, config, music;
    Icecast icecast(work);
    // A 4 s tone at 128 kbit/s, sent in a loop at its own pace.
    WriteToneWav(work / "tone.wav", 44100, 1, 4);
    ASSERT_TRUE(RunLame("-b 128 --cbr", work / "tone.wav", work / "loop.mp3"));
    ASSERT_TRUE(Answers(icecast.Url("/status-json.xsl"))) << ReadFileBytes(work / "icecast.out");
    auto source = std::make_unique<ChildProcess>(
        "ffmpeg -nostdin -loglevel error -re -stream_loop -1 -i " + ShellQuote(work / "loop.mp3") +
            " -c copy -content_type audio/mpeg -f mp3 icecast://source:src@127.0.0.1:" +
            std::to_string(icecast.port) + "/live",
        work / "ffmpeg.out");
    ASSERT_TRUE(Answers(icecast.Url("/live"))) << ReadFileBytes(work / "ffmpeg.out");
    // A redirector in front of it.
    const int hop = FreePort();
    ChildProcess redirector("python3 -c " +
                                ShellQuote("import http.server as h\n"
                                           "class R(h.BaseHTTPRequestHandler):\n"
                                           "    def do_GET(self):\n"
                                           "        self.send_response(302)\n"
                                           "        self.send_header('Location', '" +
                                           icecast.Url("/live") +
                                           "')\n"
                                           "        self.end_headers()\n"
                                           "h.HTTPServer(('127.0.0.1', " +
                                           std::to_string(hop) + "), R).serve_forever()\n"),
                            work / "redirector.out");

    // Stations as a headless user adds them: by hand and from pls files.
    work.Write("Hop.pls", "[playlist]\r\nNumberOfEntries=1\r\nFile1=http://127.0.0.1:" +
                              std::to_string(hop) + "/\r\nTitle1=(#1 - 2/50) Hop Radio\r\n");
    work.Write("Many.pls", "[Playlist]\nnumberofentries=12\nFile1=" + icecast.Url("/live") +
                               "\nFile4=http://127.0.0.1:1/x\n");
    for (const std::string& command : std::vector<std::string>{
             "user add ann --password secret", "set General/StationTimeoutSeconds 2",
             "station add Ice " + icecast.Url("/live") + " --genre Tones --provider Local",
             "station import " + ShellQuote(work / "Hop.pls") + " " +
                 ShellQuote(work / "Many.pls")})
        ASSERT_EQ(Config(config.Path(), command).status, 0) << command;
    EXPECT_EQ(Config(config.Path(), "station list").output,
              "Hop\thttp://127.0.0.1:" + std::to_string(hop) + "/\tquick\t\t\tHop Radio\n" +
                  "Ice\t" + icecast.Url("/live") + "\tfolder\tTones\tLocal\t\n" + "Many\t" +
                  icecast.Url("/live") + " ? ? http://127.0.0.1:1/x ? ? ? ?\tfolder\t\t\t?\n");
    ServerProcess server({"--config-dir", config.Path(), "--share", music.Path()});
    server.WaitForIndex();
    const int port = server.Port();
    DeviceSimulator device(port, "0123456789abcdef");
    device.Browse(1, 0, 1); // admitted
    auto nodeOf = [&](int folder, const std::string& name) {
        DevicePage page = device.Browse(folder, 0, 50);
        for (const DeviceItem& item : page.data ? page.data->items : std::vector<DeviceItem>{})
            if (item.name == name)
                return item;
        ADD_FAILURE() << "no " << name << " in " << folder << ": " << page.error;
        return DeviceItem{};
    };
    const DeviceItem radio = nodeOf(1, "Radio");
    const DeviceItem ice = nodeOf(nodeOf(radio.nodeId, "Ice").nodeId, "Ice (0)");
    const DeviceItem hopNode = nodeOf(radio.nodeId, "Hop");
    EXPECT_EQ(ice.url, device.StreamUrl(ice.nodeId));

    // The device listens while Icecast is given two titles, the second twice.
    LoopbackClient listener(port);
    listener.Send("GET " + ice.url.substr(ice.url.find('/', 7)) +
                  " HTTP/1.1\r\nUser-Agent: Streamium/1.0\r\n\r\n");
    std::string relayed = listener.ReadAtLeast(20000);
    for (const char* title : {"Title One", "Title Two", "Title Two"}) {
        icecast.SetTitle("/live", title);
        relayed += listener.ReadAtLeast(32000); // two metadata intervals
    }
    listener.Close();
    ASSERT_EQ(relayed.rfind("HTTP/1.1 203 Partial Content\r\n", 0), 0u) << relayed.substr(0, 300);
    std::string audio = relayed.substr(relayed.find("\r\n\r\n") + 4);
    EXPECT_EQ(audio.find("StreamTitle"), std::string::npos) << "metadata in the audio";
    CommandResult decoded =
        RunCommand("mpg123 -t -v " + ShellQuote(work.Write("relayed.mp3", audio)) + " 2>&1");
    EXPECT_EQ(decoded.status, 0) << decoded.output;
    for (const char* trouble : {"rror", "llegal", "junk", "Did not find"})
        EXPECT_EQ(decoded.output.find(trouble), std::string::npos) << decoded.output;
    EXPECT_NE(server.WaitForLine("[Unit cdef]: listening to 'Title Two'"), "");
    std::vector<std::string> lines = server.Lines();
    EXPECT_EQ(Count(lines, "[Unit cdef]: tuning in to 'Ice (0): Ice'"), 1u);
    EXPECT_EQ(Count(lines, "[Unit cdef]: listening to 'Title One'"), 1u);
    EXPECT_EQ(Count(lines, "[Unit cdef]: listening to 'Title Two'"), 1u);

    // Behind the redirector (a quick-access station from its pls).
    LoopbackClient hopped(port);
    hopped.Send("GET " + hopNode.url.substr(hopNode.url.find('/', 7)) +
                " HTTP/1.1\r\nUser-Agent: Streamium/1.0\r\n\r\n");
    EXPECT_GT(hopped.ReadAtLeast(5000).size(), 5000u);
    EXPECT_NE(server.WaitForLine("[Unit cdef]: redirected to " + icecast.Url("/live")), "");

    // A browser gets the station's own URL in a pls and plays it with mpg123.
    CommandResult browser = RunCommand(
        "timeout 20 mpg123 -t -n 40 --auth ann:secret -@ http://127.0.0.1:" + std::to_string(port) +
        "/P" + std::to_string(ice.nodeId - 1) + " 2>&1");
    EXPECT_EQ(browser.status, 0) << browser.output;
    for (const std::string& seen :
         {"Directory: " + icecast.Url("/"), std::string("StreamTitle='Title Two'")})
        EXPECT_NE(browser.output.find(seen), std::string::npos) << browser.output;

    // The station ends: the relay ends with it; the server serves on.
    LoopbackClient late(port);
    late.Send("GET " + ice.url.substr(ice.url.find('/', 7)) +
              " HTTP/1.1\r\nUser-Agent: Streamium/1.0\r\n\r\n");
    EXPECT_GT(late.ReadAtLeast(5000).size(), 5000u);
    source->Stop();
    EXPECT_TRUE(late.WaitClosed(15s)) << "the relay outlived its station";
    EXPECT_EQ(device.Browse(1, 0, 1).http.status, "HTTP/1.1 200 OK");
    EXPECT_EQ(server.Stop(SIGTERM), 0);
    EXPECT_EQ(server.SanitizerReports(), "");
}

} // namespace
} // namespace tb::test
