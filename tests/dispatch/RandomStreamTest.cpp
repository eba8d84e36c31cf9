// The endless random stream: ICY metadata at exact byte positions, read by
// mpg123 and ffmpeg; without metadata the songs' bytes as they are; and how a stream
// ends. And a folder playlist played by mpg123.
#include "core/Event.h"
#include "core/Stream.h"
#include "delivery/IcyMetadataWriter.h"
#include "dispatch/DispatchTest.h"
#include "support/AudioTools.h"
#include "support/RequireTool.h"
#include "support/Shell.h"

#include <filesystem>

namespace tb::test {
namespace {

using namespace std::chrono_literals;

struct Collect : OutputStream {
    std::string bytes;
    void Put(char byte) override { bytes += byte; }
};

TEST(IcyMetadataWriterTest, BlocksFallEveryFiveThousandAudioBytesAcrossSongs) {
    Collect out;
    IcyMetadataWriter writer;
    std::string audio(5000, 'a');
    // Reads as the stream makes them: the next size comes from the writer.
    int32_t next = writer.Write(out, audio.data(), 3000, "One");
    EXPECT_EQ(next, 2000);
    next = writer.Write(out, audio.data(), 1500, "One"); // the song ended short
    next = writer.Write(out, audio.data(), 4000, "It's Two");
    const std::string two = std::string("\x02StreamTitle='It\xb4s Two';") + std::string(9, '\0');
    EXPECT_TRUE(out.bytes == std::string(5000, 'a') + two + std::string(3500, 'a'))
        << Printable(out.bytes.substr(4990, 60));
    EXPECT_EQ(next, 1500);
    // The length byte counts what fits: 255 units at most.
    String block = IcyMetadataWriter::Block(String(std::string(5000, 'x')));
    EXPECT_EQ(block.Length(), 1 + 255 * 16);
    EXPECT_EQ(static_cast<uint8_t>(block.At(0)), 255);
    EXPECT_EQ(std::string(block.View().substr(4078)), "x';"); // no padding needed
    EXPECT_EQ(IcyMetadataWriter::Block("").Length(), 17);
}

// Share "Mix" with two tagged songs of three seconds.
class RandomStreamTest : public DispatchTest {
protected:
    void SetUp() override {
        AddShare("Mix");
        WriteToneWav(s.music / "tone.wav", 44100, 1, 3);
        for (const char* title : {"It's One", "Two"})
            ASSERT_TRUE(
                RunLame(std::string("-b 64 --cbr --id3v2-only --id3v2-latin1 --ta Art --tt ") +
                            ShellQuote(title),
                        s.music / "tone.wav", s.music / ("Mix/" + std::string(title) + ".mp3")));
        Build();
        AddUser("Ann", "ann");
        Start();
        auto tree = s.index.Tree();
        for (int32_t id = 0; id < tree->Count(); ++id)
            if (tree->At(id)->Name() == "[Random stream]" && tree->At(id)->Parent() &&
                tree->At(id)->Parent()->Name() == "Mix")
                stream = id;
    }
    std::string Request(const std::string& more = "") {
        return BrowserGet("/P" + std::to_string(stream), more);
    }
    std::string Song(const std::string& title) {
        return ReadFileBytes(s.music / ("Mix/" + title + ".mp3"));
    }

    int32_t stream = -1;
};

// 3000 frames (or 75 s) are about 25 songs: both titles come up but once
// in 2^24. mpg123 shows the 0xB4 of the apostrophe as UTF-8, ffmpeg as is.
TEST_F(RandomStreamTest, Mpg123AndFfmpegHearEverySongsTitle) {
    TB_REQUIRE_TOOL(RunCommand("command -v mpg123 && command -v ffmpeg").status == 0,
                    "mpg123 or ffmpeg");
    const std::string url =
        "http://ann:secret@127.0.0.1:" + std::to_string(s.port) + "/P" + std::to_string(stream);
    CommandResult run = RunCommand("timeout 20 mpg123 -v -t -n 3000 " + url + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* title :
         {"StreamTitle='Art / It\xc2\xb4s One <0:02>';", "StreamTitle='Art / Two <0:02>';"})
        EXPECT_NE(run.output.find(std::string("ICY-META: ") + title), std::string::npos)
            << run.output;
    EXPECT_NE(run.output.find("ICY-NAME: Tune Bridge: Mix"), std::string::npos) << run.output;
    EXPECT_EQ(s.log.WaitForText("]: Playing '").substr(0, 17), "[Ann]: Playing 'M");
    run = RunCommand("timeout 20 ffmpeg -nostdin -hide_banner -loglevel verbose -icy 1 -i " + url +
                     " -t 75 -f null - 2>&1");
    EXPECT_EQ(run.status, 0) << Printable(run.output.substr(0, 2000));
    for (const char* title : {"Art / It\xb4s One <0:02>\n", "Art / Two <0:02>\n"})
        EXPECT_NE(run.output.find(std::string("Metadata update for StreamTitle: ") + title),
                  std::string::npos)
            << Printable(run.output.substr(0, 2000));
}

// A player that reads playlists plays the folder's songs through "L".
TEST_F(RandomStreamTest, Mpg123PlaysAFolderPlaylist) {
    TB_REQUIRE_TOOL(RunCommand("command -v mpg123").status == 0, "mpg123");
    int32_t mix = s.index.Tree()->At(stream)->Parent()->Id();
    CommandResult run = RunCommand(
        "timeout 20 mpg123 -v -t --auth ann:secret -@ http://127.0.0.1:" + std::to_string(s.port) +
        "/L" + std::to_string(mix) + " 2>&1");
    EXPECT_EQ(run.status, 0) << Printable(run.output.substr(0, 2000));
    for (const char* line : {"Playing MPEG stream 1 of 2", "Playing MPEG stream 2 of 2"})
        EXPECT_NE(run.output.find(line), std::string::npos)
            << Printable(run.output.substr(0, 2000));
}

// Without the metadata request the body is song after song, byte for byte.
TEST_F(RandomStreamTest, WithoutMetadataTheSongsFollowEachOtherUnchanged) {
    const std::string one = Song("It's One"), two = Song("Two");
    LoopbackClient client(s.port);
    client.Send(Request());
    std::string raw = client.ReadAtLeast(3 * one.size());
    size_t body = raw.find("\r\n\r\n") + 4;
    EXPECT_EQ(raw.substr(0, body).find("icy-metaint"), std::string::npos);
    EXPECT_NE(raw.find("Content-type: audio/mp3\r\nicy-name: Tune Bridge: Mix\r\nETag: \""),
              std::string::npos);
    for (size_t at = body; at + one.size() <= raw.size();) {
        std::string next = raw.compare(at, one.size(), one) == 0 ? one : two;
        ASSERT_EQ(raw.compare(at, next.size(), next), 0) << "at " << at;
        at += next.size();
    }
    EXPECT_EQ(s.users.ActivityOf(s.users.FindById("ann")).status, "Playing random");
}

// A stream ends at shutdown: the connection closes.
TEST_F(RandomStreamTest, AStreamEndsWhenTheServerQuits) {
    LoopbackClient listener(s.port);
    listener.Send(Request("Icy-MetaData: 1\r\n"));
    EXPECT_FALSE(listener.ReadAtLeast(20000).empty());
    s.quit.Set();
    EXPECT_TRUE(listener.WaitClosed(10s));
}

// A drawn file that is gone ends the stream after its log line.
TEST_F(RandomStreamTest, AStreamOfMissingFilesEndsAfterItsLogLine) {
    for (const char* title : {"It's One", "Two"})
        std::filesystem::remove(s.music / ("Mix/" + std::string(title) + ".mp3"));
    LoopbackClient late(s.port);
    late.Send(Request());
    std::string rest;
    EXPECT_TRUE(late.WaitClosed(10s, &rest));
    EXPECT_EQ(rest, "");
    EXPECT_NE(s.log.WaitForText("Error opening file"), "");
}

} // namespace
} // namespace tb::test
