// GDAL kept to the folder and off the network: FIFOs beside a scan never
// make a run wait, a file named like a scan that describes a web service is
// never opened, --crs reads no file and no address, a sidecar GDAL would
// not read is left as it is, and every spelling of a scan gets its sidecar.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/end_to_end.h"
#include "tests/gis/scans.h"

namespace korveld::testing {
namespace {

const std::string kListScreen = screen_start("list.txt", " 1 ");

// korveld, ended after a minute by timeout(1) should it wait for ever.
RunResult run_bounded(const TestFolder& folder,
                      const std::vector<std::string>& arguments) {
  // timeout(1) takes its limit first, then the program and its arguments. When the limit runs out
  // it exits with 124, a status none of these tests expects, so a run that hangs shows up as a
  // failed status check.
  std::vector<std::string> words = {"60"};
  for (const std::string& word : korveld_command()) words.push_back(word);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return run_program("/usr/bin/timeout", folder, "", words);
}

// A TCP port on this machine that takes connections without answering
// them, and tells whether anything connected.
class Listener {
 public:
  // The address is zeroed, so the port asked for is 0 and the system picks a free one; tests
  // running side by side cannot collide. getsockname then writes the chosen port back into the
  // address, which is why it comes after bind and before the port is read. The socket is made
  // non-blocking so that was_connected can ask without waiting.
  Listener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(socket_, reinterpret_cast<struct sockaddr*>(&address), size);
    ::listen(socket_, 8);
    ::getsockname(socket_, reinterpret_cast<struct sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    ::fcntl(socket_, F_SETFL, O_NONBLOCK);
  }
  ~Listener() { ::close(socket_); }

  // There is no slash at the end; the callers add their own path, as in "/wms" or "/crs.wkt".
  std::string address() const {
    return "http://127.0.0.1:" + std::to_string(port_);
  }
  bool was_connected() {
    // The system completes connections into the backlog by itself, so one made by a run that has
    // already ended is still found here. With none queued, accept returns -1 at once. Each call
    // takes one connection off the queue.
    int connection = ::accept(socket_, nullptr, nullptr);
    if (connection < 0) return false;
    ::close(connection);
    return true;
  }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// A1 and B2 with their world files' tables; A1's scan is added by each test.
Files sheets_with(Files more) {
  more.insert({{"list.txt", "A1\r\nB2\r\n"}});
  return sheet_folder(std::move(more));
}

TEST(GdalReach, AServiceDescriptionNamedLikeAScanIsNeverOpened) {
  Listener listener;
  TestFolder folder;
  write_files(folder, sheets_with({}));
  // The description points at the listener, so if GDAL opened this file as a web service and asked
  // the server for anything, the connection would be queued there.
  folder.write("A1.tif", "<GDAL_WMS><Service name=\"TiledWMS\"><ServerUrl>" +
                             listener.address() +
                             "/wms</ServerUrl><TiledGroupName>x"
                             "</TiledGroupName></Service></GDAL_WMS>\n");
  RunResult run = run_bounded(folder, {"--check", "list.txt"});
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_FALSE(listener.was_connected());
  // The second run goes through the writing of sidecars instead of the check. It ends with status
  // 1 because a sidecar was left unwritten, while the check above passes with 0.
  run = run_bounded(folder, {"--crs", "EPSG:31467", "list.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.screen.find("A1.tif.aux.xml left as it is: A1.tif is no TIFF"),
            std::string::npos)
      << run.screen;
  // The earlier call found the queue empty, so a connection seen now could only come from the
  // --crs run.
  EXPECT_FALSE(listener.was_connected());
  EXPECT_FALSE(folder.exists("A1.tif.aux.xml"));
}

// A FIFO with a name GDAL looks for beside a scan: no run waits on it.
class FifoBesideAScan : public ::testing::TestWithParam<std::string> {};

TEST_P(FifoBesideAScan, NeverMakesARunWait) {
  TestFolder folder;
  write_files(folder, sheets_with({{"A1.TFW", kWorldFileA1}}));
  make_scan(folder.path_of("A1.tif"), 4, 4);
  make_scan(folder.path_of("B2.tif"), 4, 4);
  // The FIFO has no writer, so any blocking open of it for reading would last until timeout ends
  // the run.
  ASSERT_EQ(::mkfifo(folder.path_of(GetParam()).c_str(), 0600), 0);
  RunResult run = run_bounded(folder, {"--check", "list.txt"});
  EXPECT_EQ(run.status, 0) << run.screen;
  // Both sheets must still come out as ok: a FIFO under one of these names may neither stall the
  // check nor flag or fail the sheet.
  EXPECT_NE(run.screen.find("2 sheets: 2 ok, 0 flagged, 0 failed"),
            std::string::npos)
      << run.screen;
}

INSTANTIATE_TEST_SUITE_P(Names, FifoBesideAScan,
                         ::testing::Values("METADATA.DIM", "A1.tif.aux.xml",
                                           "A1.aux", "A1.tif.msk", "A1.tif.ovr",
                                           "A1.wld", "A1.IMD", "summary.txt"),
                         [](const ::testing::TestParamInfo<std::string>& i) {
                           // Test names may not hold dots, so only letters and digits are kept:
                           // "A1.tif.aux.xml" becomes "A1tifauxxml". Names added to the list must
                           // still differ after that, since gtest refuses duplicates. The cast is
                           // needed because isalnum is undefined for negative char values.
                           std::string name;
                           for (char c : i.param) {
                             if (std::isalnum(static_cast<unsigned char>(c))) {
                               name += c;
                             }
                           }
                           return name;
                         });

// --crs takes a code or a definition, never a path or an address.
struct CrsCase {
  std::string name;
  std::string crs;  // "PORT" stands for the listener's address
};

class CrsRefused : public ::testing::TestWithParam<CrsCase> {};

TEST_P(CrsRefused, ReadsNoFileAndNoAddress) {
  Listener listener;
  TestFolder folder;
  write_files(folder, sheets_with({}));
  // The file holds a definition of the kind --crs takes when it is given as text. If the path were
  // read, the run could go ahead, so the refusal shows that it was not.
  folder.write("crs.prj", "LOCAL_CS[\"from a file\",UNIT[\"metre\",1]]");
  ASSERT_EQ(::mkfifo(folder.path_of("crs.fifo").c_str(), 0600), 0);
  std::string crs = GetParam().crs;
  if (std::size_t at = crs.find("PORT"); at != std::string::npos) {
    crs.replace(at, 4, listener.address());
  }
  RunResult run = run_bounded(folder, {"--crs", crs, "list.txt"});
  // Status 2 sets a refused command line apart from the 1 of a run that left a sidecar and from
  // the 124 of a run that timeout ended.
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_NE(run.errors.find("--crs needs"), std::string::npos) << run.errors;
  EXPECT_FALSE(listener.was_connected());
  EXPECT_FALSE(folder.exists("A1.TFW")) << "nothing is run";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrsRefused,
    ::testing::Values(CrsCase{"VirtualFileSystem", "/vsicurl/PORT/crs.wkt"},
                      CrsCase{"VirtualFileSystemInCapitals",
                              "/VSICURL/PORT/crs.wkt"},
                      CrsCase{"WebAddress", "PORT/crs.wkt"},
                      CrsCase{"AFile", "crs.prj"},
                      CrsCase{"AFifo", "crs.fifo"}),
    CaseName());

TEST(GdalReach, ASidecarThatGdalWouldNotReadIsLeftAndSaidSo) {
  TestFolder folder;
  write_files(folder, sheets_with({}));
  make_scan(folder.path_of("A1.tif"), 4, 4);
  // The XML declaration comes before <PAMDataset>, and that alone makes the run leave this
  // otherwise well-formed sidecar.
  const std::string sidecar =
      "<?xml version=\"1.0\"?>\n<PAMDataset><Metadata/></PAMDataset>\n";
  folder.write("A1.tif.aux.xml", sidecar);
  RunResult run = run_korveld(folder, "", {"--crs", "EPSG:31467", "list.txt"});
  EXPECT_EQ(run.status, 1);
  // The whole screen is compared, so the count at the end matters too: B2 has no scan and is not
  // counted among the sidecars left as they were.
  EXPECT_EQ(run.screen,
            kListScreen + echo_lines("A1") +
                "A1.tif.aux.xml left as it is: GDAL would not read it, "
                "something comes before its <PAMDataset>\r\n" +
                echo_lines("B2") + "B2: no scan, no sidecar\r\n" +
                "1 sidecar left as it was\r\n");
  EXPECT_EQ(folder.read("A1.tif.aux.xml"), sidecar);
}

TEST(GdalReach, EverySpellingOfAScanGetsItsSidecar) {
  TestFolder folder;
  write_files(folder, sheets_with({}));
  // The first two names differ only in case, so this needs a file system that tells them apart;
  // elsewhere they would be one scan.
  for (const char* scan : {"A1.tif", "A1.TIF", "a1.tiff"}) {
    make_scan(folder.path_of(scan), 4, 4);
  }
  RunResult run = run_korveld(folder, "", {"--crs", "EPSG:31467", "list.txt"});
  EXPECT_EQ(run.status, 0) << run.screen;
  for (const char* scan : {"A1.tif", "A1.TIF", "a1.tiff"}) {
    std::string sidecar = std::string(scan) + ".aux.xml";
    // The line break right after the name matters: a sidecar that was left would have " left as it
    // is" there instead.
    EXPECT_NE(run.screen.find(sidecar + "\r\n"), std::string::npos)
        << run.screen;
    EXPECT_EQ(gdal_report(folder.path_of(scan)).crs_authority, "EPSG:31467")
        << scan;
  }
}

TEST(GdalReach, ALineBreakInTheCrsNameReachesNoFileHeader) {
  TestFolder folder;
  write_files(folder, sheets_with({{"A1.tab", kTableA1Point4East}}));
  RunResult run = run_korveld(
      folder, "",
      {"--check", "--points", "--overview", "o.svg", "--crs",
       "LOCAL_CS[\"grid\r\nof 1998\",UNIT[\"metre\",1]]", "list.txt"});
  EXPECT_EQ(run.status, 1) << run.errors;
  std::string points = folder.read("A1.points").value_or("");
  std::string header = points.substr(0, points.find('\n'));
  // The only carriage return allowed is the one that ends the header line. An empty header would
  // pass here, as both sides are then npos, so the search for the name below is what notices a
  // file that was not written.
  EXPECT_EQ(header.find('\r'), header.size() - 1) << header;
  // The carriage return and the line feed each become one blank, hence the two blanks.
  EXPECT_NE(header.find("grid  of 1998"), std::string::npos) << header;
  std::string overview = folder.read("o.svg").value_or("");
  EXPECT_EQ(overview.find("grid\r"), std::string::npos);
  EXPECT_EQ(overview.find("grid\n"), std::string::npos);
}

}  // namespace
}  // namespace korveld::testing
