// The sidecar's text: the CRS added, everything else kept, and a sidecar
// that places the scan itself left alone.
#include "gis/sidecar.h"

#include <cpl_minixml.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/case_name.h"

namespace korveld {
namespace {

// Checks how a scan's sidecar takes a CRS: when sidecar_with_srs() gives a new text, when it finds
// nothing to change, and when it leaves the sidecar as it is. Texts to be written go through
// rewritten(), which expects that outcome and reads the CRS back with GDAL's parser by way of
// value_at(). Sidecars to be left alone are the parameters of SidecarLeft, which also holds
// sidecar_placement() to the same answer. All of it works on strings, without a file on disk.
constexpr std::string_view kWkt =
    "PROJCS[\"DHDN / 3-degree Gauss-Kruger zone 3\"]";

// The value at `path` in the document `text`, as GDAL's own parser reads
// it ("" when absent).
std::string value_at(const std::string& text, const char* path) {
  // The tree is C memory that CPLDestroyXMLNode has to free; the unique_ptr does so on either
  // return.
  std::unique_ptr<CPLXMLNode, void (*)(CPLXMLNode*)> tree(
      CPLParseXMLString(text.c_str()), CPLDestroyXMLNode);
  // A mark of its own, so that a text that does not parse is not taken for one that merely lacks
  // the value.
  if (tree == nullptr) return "<unparsed>";
  // The value points into the tree, and the returned std::string copies it before the tree is
  // freed. The "=" that starts the callers' paths makes the search begin at the root element
  // itself, not among its children.
  return CPLGetXMLValue(tree.get(), path, "");
}

// The sidecar `existing` given the CRS kWkt, which it must take: its new
// text, or "" when it is not to be written.
std::string rewritten(const std::string& existing) {
  SidecarUpdate update = sidecar_with_srs(&existing, kWkt);
  // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
  EXPECT_EQ(update.outcome, SidecarUpdate::kWrite);
  EXPECT_EQ(value_at(update.text, "=PAMDataset.SRS"), kWkt);
  return update.text;
}

TEST(Sidecar, NewOneHoldsTheCrsAlone) {
  // A null pointer stands for a scan that has no sidecar yet; an empty text is another case, and
  // is left as unreadable.
  SidecarUpdate update = sidecar_with_srs(nullptr, kWkt);
  EXPECT_EQ(update.outcome, SidecarUpdate::kWrite);
  EXPECT_EQ(update.text,
            "<PAMDataset>\n"
            "  <SRS>PROJCS[\"DHDN / 3-degree Gauss-Kruger zone 3\"]</SRS>\n"
            "</PAMDataset>\n");
  EXPECT_EQ(value_at(update.text, "=PAMDataset.SRS"), kWkt);
}

TEST(Sidecar, NameIsTheScansExactlyWithAuxXml) {
  EXPECT_EQ(sidecar_name("K3120001.tif"), "K3120001.tif.aux.xml");
  // The suffix is added after the extension, and the folder and letter case stay as they were.
  EXPECT_EQ(sidecar_name("maps/k3120001.TIFF"), "maps/k3120001.TIFF.aux.xml");
}

TEST(Sidecar, OtherContentIsKeptAndTheCrsComesFirst) {
  const std::string existing =
      "<PAMDataset>\n"
      "  <!-- scanned 1998 -->\n"
      "  <Metadata>\n"
      "    <MDI key=\"SCANNER\">Contex</MDI>\n"
      "  </Metadata>\n"
      "  <PAMRasterBand band=\"1\">\n"
      "    <Description>grey</Description>\n"
      "  </PAMRasterBand>\n"
      "</PAMDataset>\n";
  const std::string text = rewritten(existing);
  EXPECT_EQ(value_at(text, "=PAMDataset.Metadata.MDI"), "Contex");
  EXPECT_EQ(value_at(text, "=PAMDataset.Metadata.MDI.key"), "SCANNER");
  EXPECT_EQ(value_at(text, "=PAMDataset.PAMRasterBand.band"), "1");
  EXPECT_EQ(value_at(text, "=PAMDataset.PAMRasterBand.Description"), "grey");
  EXPECT_NE(text.find("<!-- scanned 1998 -->"), std::string::npos) << text;
  // With no earlier SRS the new one goes in ahead of everything, even the comment.
  EXPECT_LT(text.find("<SRS>"), text.find("<!--")) << text;
  // A GeoTransform would turn this into a sidecar that places the scan itself, which the next run
  // would then leave alone.
  EXPECT_EQ(text.find("GeoTransform"), std::string::npos);
}

TEST(Sidecar, AnEarlierSrsIsReplacedWithoutItsAxisMapping) {
  // "1,2" would make GDAL read the world file's x as northing.
  const std::string existing =
      "<PAMDataset>\n"
      "  <Metadata><MDI key=\"a\">b</MDI></Metadata>\n"
      "  <SRS dataAxisToSRSAxisMapping=\"1,2\">EPSG:4326</SRS>\n"
      "</PAMDataset>\n";
  const std::string text = rewritten(existing);
  // Both the old attribute and the old value have to be gone: a second SRS added beside the first
  // would pass the check in rewritten() yet fail here.
  EXPECT_EQ(text.find("dataAxisToSRSAxisMapping"), std::string::npos);
  EXPECT_EQ(text.find("EPSG:4326"), std::string::npos);
  EXPECT_EQ(value_at(text, "=PAMDataset.Metadata.MDI"), "b");
  // It keeps its place, after the metadata.
  EXPECT_LT(text.find("<Metadata>"), text.find("<SRS>"));
}

TEST(Sidecar, AByteOrderMarkAndWhiteSpaceBeforeTheDatasetAreRead) {
  for (const char* before : {"\xEF\xBB\xBF", "  \r\n\t", "\xEF\xBB\xBF\n"}) {
    const std::string existing =
        std::string(before) + "<PAMDataset><Metadata/></PAMDataset>";
    EXPECT_EQ(sidecar_placement(existing), SidecarPlacement::kNone) << before;
    // Called for the expectations inside it; the text itself is not needed.
    rewritten(existing);
  }
}

TEST(Sidecar, OneThatHoldsTheCrsAlreadyIsNotRewritten) {
  std::string existing = sidecar_with_srs(nullptr, kWkt).text;
  EXPECT_EQ(sidecar_with_srs(&existing, kWkt).outcome,
            SidecarUpdate::kUnchanged);
  // Another CRS is written over the one held, so it is the value that decides and not the mere
  // presence of an SRS.
  EXPECT_EQ(sidecar_with_srs(&existing, "EPSG:25832").outcome,
            SidecarUpdate::kWrite);
}

// The text is a std::string and not a C string because one case holds a NUL byte in its middle.
struct LeftCase {
  std::string name;
  std::string text;
  SidecarPlacement placement;
};

class SidecarLeft : public ::testing::TestWithParam<LeftCase> {};

TEST_P(SidecarLeft, IsReportedAndNotWritten) {
  const LeftCase& test = GetParam();
  EXPECT_EQ(sidecar_placement(test.text), test.placement);
  SidecarUpdate update = sidecar_with_srs(&test.text, kWkt);
  EXPECT_EQ(update.outcome, SidecarUpdate::kLeft);
  // The update has to give the same reason as sidecar_placement() does, and no text that could be
  // written by mistake.
  EXPECT_EQ(update.placement, test.placement);
  EXPECT_EQ(update.text, "");
}

// A dataset that comes after another node is kNotReadByGdal, while a text with no whole dataset is
// kUnreadable. The NUL case gives its length because a plain literal would end at the NUL: 23
// bytes before it, the NUL, and 17 after it make 41.
INSTANTIATE_TEST_SUITE_P(
    Cases, SidecarLeft,
    ::testing::Values(
        LeftCase{"GeoTransform",
                 "<PAMDataset><SRS>EPSG:31467</SRS>"
                 "<GeoTransform> 3.4e6, 2.5, 0, 5.6e6, 0, -2.5</GeoTransform>"
                 "</PAMDataset>",
                 SidecarPlacement::kGeoTransform},
        LeftCase{"GcpList",
                 "<PAMDataset><GCPList Projection=\"EPSG:31467\">"
                 "<GCP Id=\"1\" Pixel=\"0\" Line=\"0\" X=\"3.4e6\" "
                 "Y=\"5.6e6\"/></GCPList></PAMDataset>",
                 SidecarPlacement::kGcpList},
        LeftCase{"NotXml", "not a sidecar", SidecarPlacement::kUnreadable},
        LeftCase{"Empty", "", SidecarPlacement::kUnreadable},
        LeftCase{"OtherDocument", "<VRTDataset/>",
                 SidecarPlacement::kUnreadable},
        LeftCase{"Unclosed", "<PAMDataset><Metadata>",
                 SidecarPlacement::kUnreadable},
        // GDAL takes the document's first node for the dataset: anything
        // but white space and a byte-order mark before it hides the whole.
        LeftCase{"XmlDeclarationFirst",
                 "<?xml version=\"1.0\"?>\n<PAMDataset><Metadata/>"
                 "</PAMDataset>",
                 SidecarPlacement::kNotReadByGdal},
        LeftCase{"CommentFirst",
                 "<!-- scanned 1998 -->\n<PAMDataset><Metadata/></PAMDataset>",
                 SidecarPlacement::kNotReadByGdal},
        LeftCase{"DoctypeFirst",
                 "<!DOCTYPE PAMDataset>\n<PAMDataset><Metadata/></PAMDataset>",
                 SidecarPlacement::kNotReadByGdal},
        // The parser would stop at the NUL and lose what follows it.
        LeftCase{"NulByte",
                 std::string("<PAMDataset><Metadata/>\0<x/></PAMDataset>", 41),
                 SidecarPlacement::kUnreadable}),
    ::korveld::testing::CaseName());

}  // namespace
}  // namespace korveld
