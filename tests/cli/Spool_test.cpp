#include "cli/Spool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <process.h>
#define getpid _getpid
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace atsms::cli {
namespace {

namespace fs = std::filesystem;

MessageRecord Part(int part, int total, const std::string& text, int reference = 42,
                   const std::string& number = "+4912345678") {
    MessageRecord m;
    m.number = number;
    m.text = text;
    m.serviceCentreTime = "2025-08-13 12:45:0" + std::to_string(part);
    m.dcs = 8;
    m.concat = {reference, part, total};
    return m;
}

std::vector<int> Numbers(const std::vector<MessageRecord>& parts) {
    std::vector<int> numbers;
    for (const MessageRecord& m : parts) {
        numbers.push_back(m.concat.part);
    }
    return numbers;
}

// A folder of its own for each test, below the test's temporary folder; the spool folder
// itself, one level further down, does not exist until a part is kept.
class SpoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = fs::path(::testing::TempDir()) /
                 ("atsms-spool-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        m_dir = (m_root / "state" / "spool").string();
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path m_root;
    std::string m_dir;
};

TEST_F(SpoolTest, PartsWaitOnDiskAcrossRunsAndComeOutJoinedOnce) {
    {
        Spool firstRun(m_dir);
        EXPECT_EQ(firstRun.Add(Part(3, 3, " three")).kind, Spool::Result::Kind::Waiting);
        EXPECT_EQ(firstRun.Add(Part(1, 3, "Привет\\\r\nline")).kind, Spool::Result::Kind::Waiting);
    }
    EXPECT_EQ(Files().size(), 2u);  // and no temporary file left behind
    Spool secondRun(m_dir);
    const Spool::Result done = secondRun.Add(Part(2, 3, " 😀"));
    ASSERT_EQ(done.kind, Spool::Result::Kind::Complete);
    EXPECT_EQ(Numbers(done.parts), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(done.parts[0].text, "Привет\\\r\nline");  // the file kept it as it was
    EXPECT_EQ(done.parts[0].serviceCentreTime, "2025-08-13 12:45:01");

    const MessageRecord joined = JoinParts(done.parts);
    EXPECT_EQ(joined.text, "Привет\\\r\nline 😀 three");
    EXPECT_FALSE(joined.concat.IsPart());
    EXPECT_EQ(joined.parts, std::vector<Concat>({{42, 1, 3}, {42, 2, 3}, {42, 3, 3}}));
    EXPECT_EQ(joined.serviceCentreTime, "2025-08-13 12:45:01");
    EXPECT_EQ(joined.dcs, 8);

    std::string error;
    EXPECT_TRUE(secondRun.Remove(Part(2, 3, ""), error)) << error;
    EXPECT_TRUE(Files().empty());
    // A part that comes again after its message was shown begins a new one.
    EXPECT_EQ(secondRun.Add(Part(1, 3, "again")).kind, Spool::Result::Kind::Waiting);
}

TEST_F(SpoolTest, APartKeptAlreadyIsNotKeptTwice) {
    Spool spool(m_dir);
    EXPECT_EQ(spool.Add(Part(1, 2, "one")).kind, Spool::Result::Kind::Waiting);
    MessageRecord again = Part(1, 2, "one");
    again.serviceCentreTime = "2025-08-13 12:50:00";  // sent again by the network
    EXPECT_EQ(spool.Add(again).kind, Spool::Result::Kind::Duplicate);
    EXPECT_EQ(Numbers(spool.Parts(again)), std::vector<int>({1}));
    EXPECT_EQ(spool.Parts(again)[0].serviceCentreTime, "2025-08-13 12:45:01");
    EXPECT_EQ(Files().size(), 1u);
}

TEST_F(SpoolTest, SenderReferenceAndNumberOfPartsKeepMessagesApart) {
    Spool spool(m_dir);
    const MessageRecord parts[] = {
        Part(1, 2, "a"),
        Part(1, 3, "b"),                     // other number of parts
        Part(1, 2, "c", 43),                 // other reference
        Part(1, 2, "d", 42, "+4912345679"),  // other sender
        Part(1, 2, "e", 42, "My/Bank"),      // a name that is no file name
    };
    for (const MessageRecord& p : parts) {
        EXPECT_EQ(spool.Add(p).kind, Spool::Result::Kind::Waiting) << p.text;
    }
    for (const MessageRecord& p : parts) {
        const std::vector<MessageRecord> kept = spool.Parts(p);
        ASSERT_EQ(kept.size(), 1u) << p.text;
        EXPECT_EQ(kept[0].text, p.text);
    }
    const Spool::Result done = spool.Add(Part(2, 2, "!", 42, "My/Bank"));
    ASSERT_EQ(done.kind, Spool::Result::Kind::Complete);
    EXPECT_EQ(JoinParts(done.parts).text, "e!");
}

TEST_F(SpoolTest, AnOlderUnfinishedMessageWithTheSameKeyIsHandedBackNotLost) {
    Spool spool(m_dir);
    spool.Add(Part(1, 3, "old one"));
    spool.Add(Part(2, 3, "old two"));
    // The reference came round again: a new message, whose part 1 differs.
    const Spool::Result r = spool.Add(Part(1, 3, "new one"));
    EXPECT_EQ(r.kind, Spool::Result::Kind::Waiting);
    ASSERT_EQ(r.displaced.size(), 2u);
    EXPECT_EQ(r.displaced[0].text, "old one");
    EXPECT_EQ(r.displaced[1].text, "old two");
    const std::vector<MessageRecord> kept = spool.Parts(Part(1, 3, ""));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].text, "new one");
}

TEST_F(SpoolTest, AFolderThatCannotBeUsedFailsTheAddAndSaysWhy) {
    std::ofstream(m_root / "state") << "a file, not a folder";
    Spool blocked(m_dir);
    Spool::Result r = blocked.Add(Part(1, 2, "x"));
    EXPECT_EQ(r.kind, Spool::Result::Kind::Failed);
    EXPECT_NE(r.error.find("state"), std::string::npos) << r.error;

    r = Spool("").Add(Part(1, 2, "x"));
    EXPECT_EQ(r.kind, Spool::Result::Kind::Failed);
    EXPECT_NE(r.error.find("ATSMS_SPOOL"), std::string::npos) << r.error;
}

#if !defined(_WIN32)
TEST_F(SpoolTest, OnlyTheUserCanReadWhatIsKept) {
    Spool spool(m_dir);
    ASSERT_EQ(spool.Add(Part(1, 2, "secret code 1234")).kind, Spool::Result::Kind::Waiting);
    struct stat st {};
    ASSERT_EQ(stat(m_dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((m_root / "state").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // a missing folder on the way, too
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(stat((fs::path(m_dir) / files[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SpoolTest, ALinkInPlaceOfTheTemporaryFileIsNotWrittenThrough) {
    Spool spool(m_dir);
    ASSERT_EQ(spool.Add(Part(1, 2, "secret code 1234")).kind, Spool::Result::Kind::Waiting);
    const std::string name = Files().at(0);
    fs::remove(fs::path(m_dir) / name);
    const fs::path victim = m_root / "victim";
    std::ofstream(victim) << "untouched";
    fs::create_symlink(victim,
                       fs::path(m_dir) / ("." + name + "." + std::to_string(getpid()) + ".tmp"));
    EXPECT_EQ(spool.Add(Part(1, 2, "secret code 1234")).kind, Spool::Result::Kind::Waiting);
    std::ifstream in(victim);
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "untouched");
    EXPECT_FALSE(fs::is_symlink(fs::path(m_dir) / name));
}
#endif

TEST(SpoolFile, KeepsEveryFieldOfAPart) {
    MessageRecord m = Part(2, 5, "a\\b\nc\rd é");
    m.number = "MyBank";
    m.dischargeTime = "2025-08-13 12:46:04";
    m.messageClass = 1;
    m.dcs = 0x15;
    m.data = "0102FF";
    MessageRecord back;
    ASSERT_TRUE(ParseSpoolFileText(SpoolFileText(m), back));
    EXPECT_EQ(SpoolFileText(back), SpoolFileText(m));
    EXPECT_EQ(back.text, m.text);
    EXPECT_EQ(back.data, "0102FF");
    EXPECT_EQ(back.messageClass, 1);
    EXPECT_EQ(back.concat, m.concat);
    EXPECT_EQ(back.dischargeTime, m.dischargeTime);

    EXPECT_FALSE(ParseSpoolFileText("", back));
    EXPECT_FALSE(ParseSpoolFileText("something else\ntext x\n", back));
    MessageRecord single;  // no part: nothing to keep
    EXPECT_FALSE(ParseSpoolFileText(SpoolFileText(single), back));
    std::string broken = SpoolFileText(m);
    broken.replace(broken.find("concat_part 2"), 13, "concat_part x");
    EXPECT_FALSE(ParseSpoolFileText(broken, back));
}

TEST(SpoolJoin, DataOfPartsIsJoinedToo) {
    MessageRecord one = Part(1, 2, "");
    one.data = "0102";
    MessageRecord two = Part(2, 2, "");
    two.data = "FF";
    const MessageRecord joined = JoinParts({one, two});
    EXPECT_EQ(joined.data, "0102FF");
    EXPECT_EQ(joined.text, "");
}

}  // namespace
}  // namespace atsms::cli
