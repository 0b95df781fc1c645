#include "base/Temporary_Directory.h"
#include "host/Host_RecordedHost.h"
#include "host/Host_RecordingHost.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

namespace {

/// One of each kind, as a person might write them.
constexpr const char* handWritten = R"index(# a comment

host name = box
host   domain = "(none)"
host gmt-offset = -210
host daylight = true
command "uname -r" = "2.4.21-4.ELsmp\n"
command "fdisk -l " = "Disk /dev/sda: 255 heads\n\n   Device Boot\n"
command vgdisplay ! ETIMEDOUT
file /etc/mtab = "/dev/sda1 / ext3 rw 0 0\n/dev/sdb1 /a\\040b ext3 rw,password=word 0 0\n"
folder /dev = sda "a \"b\"" "\x01\xff"
folder /dev/rd =
link /dev/root = sda1
node /dev/sda = block 8 0
node /etc = folder
filesystem / = 4096 1000 500 400 200 100
device /dev/sda scsi = 2 0 3 1
device /dev/sda inquiry = "\x00\x00\x05ABC"
device /dev/sda bytes 0 1024 = ""
device /dev/sda bytes 536 8 = LABELONE
device /dev/sda bytes 2048 512 ! EIO
device /dev/sda end = 4096
device /dev/cdrom ! ENOMEDIUM
)index";

/// Asks a host all that `handWritten` knows.
void askAll(Host_Host& host) {
    EXPECT_EQ(*host.hostName(), "box");
    EXPECT_EQ(*host.domainName(), "(none)");
    EXPECT_EQ(*host.gmtOffset(), -210);
    EXPECT_EQ(*host.daylightSaving(), true);
    EXPECT_EQ(*host.run("uname -r"), "2.4.21-4.ELsmp\n");
    EXPECT_EQ(*host.run("fdisk -l "), "Disk /dev/sda: 255 heads\n\n   Device Boot\n");
    EXPECT_EQ(host.run("vgdisplay").error(), ETIMEDOUT);
    EXPECT_THAT(*host.readFile("/etc/mtab"),
                testing::StartsWith("/dev/sda1 / ext3 rw 0 0\n/dev/sdb1 /a\\040b"));
    EXPECT_EQ(*host.listFolder("/dev"), (std::vector<std::string>{"sda", "a \"b\"", "\x01\xff"}));
    EXPECT_TRUE(host.listFolder("/dev/rd")->empty());
    EXPECT_EQ(*host.readLink("/dev/root"), "sda1");
    EXPECT_EQ(*host.node("/dev/sda"), (Host_Node{Host_Node::Block, 8, 0}));
    EXPECT_EQ(*host.node("/etc"), (Host_Node{Host_Node::Folder}));
    EXPECT_EQ(*host.fileSystem("/"), (Host_FileSystem{4096, 1000, 500, 400, 200, 100}));
    const auto disk = host.openDevice("/dev/sda");
    ASSERT_TRUE(disk);
    EXPECT_EQ(*(*disk)->scsiAddress(), (Host_ScsiAddress{2, 0, 3, 1}));
    const std::string reply = (*disk)->inquiry().valueOr("");
    EXPECT_EQ(reply, std::string("\0\0\5ABC", 6) + std::string(Host_Device::inquiryLength - 6, '\0'));
    EXPECT_EQ(*(*disk)->read(536, 8), "LABELONE");
    EXPECT_EQ(*(*disk)->read(540, 6), std::string("LONE\0\0", 6));
    EXPECT_EQ((*disk)->read(2048, 32).error(), EIO);
    EXPECT_EQ((*disk)->read(5000, 32)->size(), 0u);
    EXPECT_EQ(host.openDevice("/dev/cdrom").error(), ENOMEDIUM);
}

TEST(RecordedHost, AnswersWhatWasRecordedAndTellsWhatWasNot) {
    Host_RecordedHost host(Host_ParseRecord(handWritten));
    askAll(host);
    EXPECT_TRUE(host.unanswered().empty());
    EXPECT_FALSE(host.run("lsblk"));
    EXPECT_EQ(host.readFile("/etc/raidtab").error(), ENOENT);
    EXPECT_EQ(host.openDevice("/dev/sd").error(), ENOENT);
    EXPECT_EQ((*host.openDevice("/dev/sda"))->identity().error(), ENOTTY);
    EXPECT_EQ((*host.openDevice("/dev/sda"))->read(1020, 8)->size(), 8u);
    EXPECT_EQ(host.unanswered(), (std::vector<Host_Words>{{"command", "lsblk"},
                                                          {"file", "/etc/raidtab"},
                                                          {"device", "/dev/sd"},
                                                          {"device", "/dev/sda", "identity"},
                                                          {"device", "/dev/sda", "bytes", "1020", "8"}}));
}

/// What is recorded of a recorded host, written to a folder and read again, answers like it.
TEST(RecordingHost, KeepsEveryAnswerButNoPassword) {
    Host_RecordedHost original(Host_ParseRecord(handWritten));
    Host_RecordingHost recording(original);
    askAll(recording);
    EXPECT_THAT(*recording.readFile("/etc/mtab"), testing::HasSubstr("rw,password=word 0 0"));
    const Temporary_Directory folder;
    Host_WriteRecord(recording.record(), folder.path());
    EXPECT_EQ(contentsOf(folder / "text/fdisk-l"), "Disk /dev/sda: 255 heads\n\n   Device Boot\n");

    Host_RecordedHost copy(Host_ReadRecord(folder.path()));
    askAll(copy);
    EXPECT_THAT(*copy.readFile("/etc/mtab"), testing::HasSubstr("rw,password=HIDDEN 0 0"));
    EXPECT_TRUE(copy.unanswered().empty());
}

TEST(RecordingHost, KnowsSecretsByTheirNames) {
    const std::pair<const char*, const char*> texts[] = {
        {"user=joe,password=s3cret,uid=0", "user=joe,password=HIDDEN,uid=0"},
        {"PASSWD=a\npass=b\ncredentials=/etc/c\n", "PASSWD=HIDDEN\npass=HIDDEN\ncredentials=/etc/c\n"},
        {"api_token=\"two words\" x", "api_token=\"HIDDEN\" x"},
        {"password=", "password="},
        {"secret='open", "secret='HIDDEN"},
        {"http://joe:pw@host/ //host:80/ user@host", "http://joe:HIDDEN@host/ //host:80/ user@host"},
        {"passno=1 keymap=us a==b", "passno=1 keymap=us a==b"},
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ(Host_WithoutSecrets(text), expected);
}

TEST(Record, RefusesWhatIsNoRecord) {
    const std::pair<const char*, const char*> indexes[] = {
        {"\nnonsense\n", "line 2: neither a question"},
        {"= x\n", "neither a question"},
        {"pipe /a = x\n", "no such question"},
        {"device /dev/sda serial = x\n", "no such question"},
        {"device /dev/sda bytes 0 all = x\n", "no such question"},
        {"node /dev/sda = block 8\n", "does not fit"},
        {"filesystem / = 1 2 3 4 5 many\n", "does not fit"},
        {"host daylight = yes\n", "does not fit"},
        {"file /a = x y\n", "does not fit"},
        {"file /a ! ENOSENSE\n", "no error ENOSENSE"},
        {"file /a ! ENOENT EIO\n", "one word"},
        {"file /a = \"x\n", "not closed"},
        {"file /a = \"\\x0", "not closed"},
        {"file /a = \"\\q\"\n", "there are \\n"},
        {"file /a = \"x\"y\n", "behind its quotes"},
        {"file /a = x\nfile /a = y\n", "line 2: the question has been answered"},
        {"file /a < text/a\n", "no folder of texts"},
    };
    for (const auto& [index, reason] : indexes) {
        try {
            Host_ParseRecord(index);
            ADD_FAILURE() << index;
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr(reason)) << index;
        }
    }
    const Temporary_Directory folder;
    for (const char* name : {"/etc/hostname", "../x", "text/missing"}) {
        putContents(folder / "index", std::string("file /a < ") + name + "\n");
        EXPECT_THROW(Host_ReadRecord(folder.path()), std::runtime_error) << name;
    }
}

} // namespace
