// The real executable seen through headless Chromium: the folder pages of
// the built-in skin and of Nocturne at a desktop and a phone size, drawn
// without console errors or failed requests, with tag text escaped and
// folder notes kept as markup. Screenshots stay in the build tree for a
// person to look at.
#include "ServerProcess.h"
#include "support/AudioTools.h"
#include "support/LoopbackClient.h"
#include "support/RequireTool.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <sstream>

namespace tb::test {
namespace {

using namespace std::chrono_literals;

// "ann:secret" in Base64, for the test's own requests.
constexpr char Authorization[] = "YW5uOnNlY3JldA==";
const std::string Album = "Night Songs";
const std::string Artist = "Zo\xe9 & The Band"; // Latin-1, as ID3 and old file names have it

// ID3 titles in Latin-1, and how the album page's DOM must serialise each:
// as text, never as markup.
const std::pair<std::string, std::string> Titles[] = {
    {"Less <Than> More", ">Less &lt;Than&gt; More</a>"},
    {"Rock & Roll", ">Rock &amp; Roll</a>"},
    {"Say \"Hello\"", ">Say \"Hello\"</a>"},
    {"Don't Stop", ">Don't Stop</a>"},
    {"Caf\xe9 au Lait", ">Caf\xc3\xa9 au Lait</a>"},
    {"<b>Bold</b> Move", ">&lt;b&gt;Bold&lt;/b&gt; Move</a>"},
    {"Back\\Slash Blues", ">Back\\Slash Blues</a>"},
    {"Quiet Night", ">Quiet Night</a>"},
};

// `bytes` as a Python bytes literal, every byte escaped.
std::string PythonBytes(const std::string& bytes) {
    std::string literal = "b'";
    char escaped[5];
    for (unsigned char c : bytes) {
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        literal += escaped;
    }
    return literal + "'";
}

// One share: the artist folder holds the album (tagged songs, notes with
// markup) and a second album; both folder names have a '&' and a byte above
// 0x7F.
void MakeLibrary(const TempDir& music) {
    const std::string albums[] = {Artist + "/" + Album, Artist + "/Rarit\xe9s & B-Sides"};
    std::string script = "import mutagen.id3 as id3\n"
                         "def tag(path, title, artist, album, track):\n"
                         "    t = id3.ID3()\n"
                         "    for frame, text in ((id3.TIT2, title), (id3.TPE1, artist),\n"
                         "                        (id3.TALB, album), (id3.TRCK, track)):\n"
                         "        t.add(frame(encoding=0, text=text.decode('latin-1')))\n"
                         "    t.save(path, v2_version=3)\n";
    for (size_t n = 0; n < std::size(Titles) + 2; ++n) {
        bool first = n < std::size(Titles);
        std::string folder = music.MakeDir(albums[first ? 0 : 1]);
        std::string mp3 = folder + "/0" + std::to_string(n + 1) + ".mp3";
        WriteToneWav(music / "tone.wav", 16000, 1, 2, 220.0 + 30.0 * static_cast<double>(n));
        ASSERT_TRUE(RunLame("-b 32 --cbr", music / "tone.wav", mp3));
        if (first)
            script += "tag(" + PythonBytes(mp3) + ", " + PythonBytes(Titles[n].first) + ", " +
                      PythonBytes(Artist) + ", " + PythonBytes(Album) + ", b'" +
                      std::to_string(n + 1) + "')\n";
    }
    music.Write("tag.py", script);
    ASSERT_EQ(RunCommand(MutagenPython() + " " + ShellQuote(music / "tag.py") + " 2>&1").status, 0);
    std::filesystem::remove(music / "tone.wav");
    std::filesystem::remove(music / "tag.py");
    music.Write(albums[0] + "/Tunebridge.ini", "Comment=<i>Recorded live</i>\nRecommended=Yes\n");
}

Answer Get(int port, const std::string& path) {
    LoopbackClient client(port);
    client.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
                Authorization + "\r\nConnection: close\r\n\r\n");
    return Answer::Parse(client.ReadResponse());
}

// The node among the links of `parent`'s page whose page is the folder
// `name` (escaped as in the page title); -1 when there is none.
int ChildFolder(int port, int parent, const std::string& name) {
    std::string page = Get(port, "/" + std::to_string(parent)).body;
    // Links of the form href="/<digits>" (no std::regex: GCC 12 warns in it
    // at -O1, which the sanitizer builds use).
    for (size_t at = page.find("href=\"/"); at != std::string::npos;
         at = page.find("href=\"/", at + 1)) {
        size_t digits = at + 7, end = page.find_first_not_of("0123456789", digits);
        if (end == digits || end == std::string::npos || page[end] != '"')
            continue;
        int id = std::stoi(page.substr(digits, end - digits));
        if (id != parent &&
            Get(port, "/" + std::to_string(id)).body.find("/ " + name + "</title>") !=
                std::string::npos)
            return id;
    }
    return -1;
}

struct BrowserRun {
    int status = -1;
    std::string output;          // standard output (the DOM with --dump-dom)
    std::string consoleMessages; // what the page logged, and uncaught exceptions
};

// One run of headless Chromium with a fresh profile, ended after 20 s (a
// page takes about 2): the browser waits for every load, so an answer that
// never comes must not hang the test. Host names resolve to nothing, so the
// browser's own background requests never leave the machine. The page's
// console reaches standard error as "CONSOLE" lines, all at one level: our
// pages log nothing, so any line is a fault.
BrowserRun RunChromium(const TempDir& work, const std::string& options, const std::string& url) {
    static int runs = 0;
    std::string profile = work / ("profile" + std::to_string(++runs)), errors = work / "stderr";
    CommandResult result = RunCommand(
        "timeout -k 5 20 chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars "
        "--no-first-run --no-default-browser-check --disable-dev-shm-usage "
        "--disable-background-networking --disable-component-update --disable-sync "
        "--host-resolver-rules='MAP * ~NOTFOUND, EXCLUDE 127.0.0.1' --enable-logging=stderr "
        "--v=0 --virtual-time-budget=5000 --user-data-dir=" +
        ShellQuote(profile) + " " + options + " " + ShellQuote(url) + " 2>" + ShellQuote(errors));
    BrowserRun run{result.status, result.output, ""};
    std::istringstream lines(ReadFileBytes(errors));
    for (std::string line; std::getline(lines, line);)
        if (line.find(":CONSOLE") != std::string::npos)
            run.consoleMessages += line + "\n";
    return run;
}

// Width and height from a PNG's header; zeros for anything else.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
    uint32_t size[2] = {};
    if (png.size() >= 24 && png.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        std::memcpy(size, png.data() + 16, sizeof size);
    return {ntohl(size[0]), ntohl(size[1])};
}

struct Request {
    std::string path, contentType, line;
    int error = 0, status = 0;
};

// The page's requests to our server, from Chromium's net log. The net log
// sees every sub-request (pictures from markup and from CSS, the icon),
// shown or not, with the answer the browser really got after its Basic-auth
// challenge; the console does not report failed loads. The script needs
// only the standard library; the Python found for mutagen is a sure one.
std::vector<Request> Requests(const std::string& netLog, const std::string& origin) {
    CommandResult listed = RunCommand(
        MutagenPython() + " " +
        ShellQuote(std::string(TUNEBRIDGE_SOURCE_DIR) + "/tests/e2e/netlog_requests.py") + " " +
        ShellQuote(netLog) + " 2>&1");
    EXPECT_EQ(listed.status, 0) << listed.output;
    std::vector<Request> requests;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');)
            fields.push_back(field);
        if (fields.size() == 4 && fields[3].rfind(origin, 0) == 0)
            requests.push_back({fields[3].substr(origin.size()), fields[2], line,
                                std::stoi(fields[0]), std::stoi(fields[1])});
    }
    return requests;
}

TEST(BrowserTest, EachSkinDrawsItsFolderPagesCleanlyInChromium) {
    TB_REQUIRE_TOOL(HaveLame() && HaveMutagen(), "lame or python3-mutagen");
    TB_REQUIRE_TOOL(RunCommand("command -v chromium").status == 0, "chromium");
    TempDir music, config, work;
    ASSERT_NO_FATAL_FAILURE(MakeLibrary(music));
    // The cover, a real JPEG: Chromium writes one for a screenshot named .jpg.
    const std::string cover = music / (Artist + "/" + Album + "/front.jpg");
    RunChromium(
        work, "--window-size=240,240 --screenshot=" + ShellQuote(cover),
        "data:text/html,<body style='background:linear-gradient(135deg,%23e94b3c,%23f6c445)'>");
    ASSERT_EQ(ReadFileBytes(cover).rfind("\xff\xd8\xff", 0), 0u) << "no JPEG cover";
    ServerProcess server({"--config-dir", config.Path(), "--data-dir", TUNEBRIDGE_SOURCE_DIR,
                          "--share", music.Path(), "--user", "ann:secret"});
    server.WaitForIndex();
    const int port = server.Port();
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    const std::string login = "http://ann:secret@127.0.0.1:" + std::to_string(port);
    const std::string screenshots = TUNEBRIDGE_SCREENSHOT_DIR;
    std::filesystem::create_directories(screenshots);

    // curl: the login, and revalidation of a page and a picture.
    TB_REQUIRE_TOOL(RunCommand("command -v curl").status == 0, "curl");
    auto curl = [&](const std::string& options, const std::string& path) {
        return RunCommand("curl -s -o /dev/null -D - " + options + " " + origin + path).output;
    };
    EXPECT_EQ(curl("", "/").substr(0, 27), "HTTP/1.1 401 Not authorized");
    EXPECT_EQ(curl("--user ann:wrong", "/").substr(0, 27), "HTTP/1.1 401 Not authorized");
    for (const char* path : {"/", "/R200"}) {
        std::string head = curl("--user ann:secret", path);
        size_t tag = head.find("ETag: ");
        ASSERT_NE(tag, std::string::npos) << head;
        std::string etag = head.substr(tag + 6, head.find('\r', tag) - tag - 6);
        EXPECT_EQ(curl("--user ann:secret -H " + ShellQuote("If-None-Match: " + etag), path)
                      .substr(0, 25),
                  "HTTP/1.1 304 Not modified")
            << path;
    }
    EXPECT_NE(curl("--user ann:secret", "/R200").find("Content-Type: image/gif"),
              std::string::npos);

    const struct {
        const char* skin;
        const char* file;
    } skins[] = {{"(Standard)", "standard"}, {"Nocturne", "nocturne"}};
    const struct {
        const char* name;
        uint32_t width, height;
    } sizes[] = {{"desktop", 1280, 900}, {"phone", 390, 844}};
    for (size_t s = 0; s < std::size(skins); ++s) {
        SCOPED_TRACE(skins[s].skin);
        if (s > 0) { // the built-in skin is the default; a reload takes up another
            ASSERT_EQ(Config(config.Path(), std::string("set General/WebSkinName ") + skins[s].skin)
                          .status,
                      0);
            kill(server.Pid(), SIGHUP);
            ASSERT_NE(server.WaitForLine("Created ", 20s, s + 1), "");
        }
        const int share = ChildFolder(port, 0, "My music");
        const int artist = ChildFolder(port, share, "Zo\xc3\xa9 &amp; The Band");
        const int album = ChildFolder(port, artist, Album);
        ASSERT_GT(album, 0) << "share " << share << ", artist " << artist;
        const std::pair<const char*, int> pages[] = {
            {"root", 0}, {"share", share}, {"album", album}};
        const bool nocturne = std::string(skins[s].skin) == "Nocturne";

        for (const auto& [page, node] : pages) {
            const std::string path = "/" + std::to_string(node);
            for (const auto& size : sizes) {
                std::string shot =
                    screenshots + "/" + skins[s].file + "-" + page + "-" + size.name + ".png";
                std::string what = std::string(skins[s].file) + " " + page + " " + size.name;
                std::string netLog = work / "net.json";
                std::filesystem::remove(shot);
                BrowserRun run = RunChromium(work,
                                             "--window-size=" + std::to_string(size.width) + "," +
                                                 std::to_string(size.height) +
                                                 " --log-net-log=" + ShellQuote(netLog) +
                                                 " --screenshot=" + ShellQuote(shot),
                                             login + path);
                std::cout << "screenshot: " << shot << std::endl;
                EXPECT_EQ(run.status, 0) << what;
                std::string png = ReadFileBytes(shot);
                EXPECT_EQ(PngSize(png), std::make_pair(size.width, size.height)) << what;
                EXPECT_GT(png.size(), 10000u) << what << ": a blank picture?";
                EXPECT_EQ(run.consoleMessages, "") << what;

                std::set<std::string> requested;
                for (const Request& r : Requests(netLog, origin)) {
                    requested.insert(r.path);
                    // A picture still on its way when the shot is taken is
                    // pending (-1) or aborted (-3) at exit: not an answer.
                    bool unfinished = r.error == -1 || r.error == -3;
                    EXPECT_TRUE(unfinished || (r.error == 0 && r.status >= 200 && r.status < 400))
                        << what << ": net error, status, type, URL: " << r.line;
                    // Everything a page loads besides itself is a picture.
                    if (r.path != path && r.status == 200) {
                        EXPECT_EQ(r.contentType.rfind("image/", 0), 0u) << what << ": " << r.line;
                    }
                }
                // (Whether the icon is asked for before the shot varies.)
                std::vector<std::string> expected = {path};
                if (nocturne)
                    expected.insert(expected.end(), {"/G1", "/J1"});
                else
                    expected.push_back("/R200");
                if (node == album)
                    expected.push_back("/P" + std::to_string(album));
                for (const std::string& address : expected)
                    EXPECT_TRUE(requested.count(address)) << what << ": " << address;
            }
        }

        BrowserRun dom = RunChromium(work, "--window-size=1280,900 --dump-dom",
                                     login + "/" + std::to_string(album));
        EXPECT_EQ(dom.status, 0);
        EXPECT_EQ(dom.consoleMessages, "");
        for (const auto& [tag, serialised] : Titles)
            EXPECT_NE(dom.output.find(serialised), std::string::npos) << serialised;
        for (const char* markup : {"<b>Bold</b>", "<than>"})
            EXPECT_EQ(dom.output.find(markup), std::string::npos) << markup;
        for (const char* text : {"<i>Recorded live</i>", "Zo\xc3\xa9 &amp; The Band",
                                 // the hover script's literals stay closed
                                 "'Don\\'t Stop')", "'Back\\\\Slash Blues')"})
            EXPECT_NE(dom.output.find(text), std::string::npos) << text;
        EXPECT_EQ(dom.output.find("src=\"/G1\"") != std::string::npos, nocturne);
    }
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

} // namespace
} // namespace tb::test
