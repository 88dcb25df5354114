// The annotation page's text and the image service addresses it names:
// the page laid out byte for byte, its numbers plain decimals that read
// back exactly, and the templates' fields filled and refused.
#include "gis/georeference_annotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "check/image_service.h"

namespace korveld {
namespace {

using Json = nlohmann::json;

// Collects what the page writer prints in one string. Bytes are appended in the order they come,
// so the tests do not depend on how the writer splits its output.
class TextFile final : public PrintTarget {
 public:
  void write_bytes(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

TEST(ImageServiceTemplate, TakesAddressesWithAFieldOfEachSheet) {
  struct Case {
    const char* text;
    bool taken;
  };
  // A template needs http or https, in any case, and at least one {name} or {scan}; other fields
  // and stray or doubled braces are refused. So are blanks, tabs and quotes, which an address
  // cannot hold as they are. A '?' or '#' is refused too: the annotation's id adds "#georeference"
  // to the service's address, which leaves no room for another fragment.
  const Case cases[] = {
      {"https://iiif.example.org/iiif/3/{name}", true},
      {"http://iiif.example.org/iiif/2/{scan}", true},
      {"HTTPS://iiif.example.org/{name}/{scan}", true},
      {"https://iiif.example.org/iiif/3/map", false},  // one for every sheet
      {"https://iiif.example.org/{sheet}", false},
      {"https://iiif.example.org/{name", false},
      {"https://iiif.example.org/name}", false},
      {"https://iiif.example.org/{{name}}", false},
      {"https://iiif.example.org/a b/{name}", false},
      {"https://iiif.example.org/{name}?x=1", false},
      {"https://iiif.example.org/{name}#a", false},
      {"https://iiif.example.org/\"{name}", false},
      {"https://iiif.example.org/\t{name}", false},
      {"ftp://iiif.example.org/{name}", false},
      {"iiif.example.org/{name}", false},
      {"{name}", false},
      {"https://", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_image_service_template(c.text), c.taken) << c.text;
  }
}

TEST(ImageServiceTemplate, FillsEachFieldPercentEncoded) {
  struct Case {
    const char* text;
    const char* sheet;
    const char* scan;
    const char* id;
  };
  // Only what is filled in gets encoded; the template's own text stays, so "maps%2F" does not turn
  // into "maps%252F". In the filled value a '%' becomes "%25" and a '/' becomes "%2F", which keeps
  // the name within one path segment. Letters, digits and "-_.~" stay as they are. In the last
  // case 81h is U+00FC, in UTF-8 C3 BC, and E9h is U+0398, in UTF-8 CE 98.
  const Case cases[] = {
      {"https://i.example/iiif/3/{name}", "K3120001", "k3120001.TIF",
       "https://i.example/iiif/3/K3120001"},
      {"https://i.example/iiif/2/maps%2F{scan}", "K3120001", "k3120001.TIF",
       "https://i.example/iiif/2/maps%2Fk3120001.TIF"},
      {"https://i.example/{name}/{name}", "a-b_c.d~e", "",
       "https://i.example/a-b_c.d~e/a-b_c.d~e"},
      // What a path segment cannot hold as it is.
      {"https://i.example/{name}", "K 31/2?#%", "",
       "https://i.example/K%2031%2F2%3F%23%25"},
      // Bytes above 7Fh are code page 437 characters, in UTF-8.
      {"https://i.example/{name}", "K\x81\xE9", "",
       "https://i.example/K%C3%BC%CE%98"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image_service_id(c.text, c.sheet, c.scan), c.id) << c.text;
  }
  EXPECT_EQ(georeference_annotation_id("https://i.example/iiif/3/K3120001"),
            "https://i.example/iiif/3/K3120001#georeference");
}

GeoreferenceAnnotation sheet_a1() {
  GeoreferenceAnnotation annotation;
  annotation.service_id = "https://i.example/iiif/3/A1";
  annotation.width = 1601;
  annotation.height = 1601;
  // Each row is a pixel position followed by longitude and latitude. The corners lie at pixel
  // centres, so in a scan of 1601 pixels they run from 0.5 to 1600.5. The order is top left,
  // bottom left, top right, bottom right, and the page lists its features in that order. The image
  // API is not set here, so its default applies, which the page below shows as ImageService3.
  annotation.points = {{
      {0.5, 0.5, 9.5, 51.25},
      {0.5, 1600.5, 9.5, 51.2320312345678},
      {1600.5, 0.5, 9.528759123456789, 51.25},
      {1600.5, 1600.5, 9.528759123456789, 51.2320312345678},
  }};
  annotation.crs_name = "DHDN / 3-degree Gauss-Kruger zone 3";
  annotation.crs_definition = "+proj=tmerc +lon_0=9";
  return annotation;
}

TEST(AnnotationPage, LaysOutEachAnnotationAsTheExtensionHasIt) {
  TextFile file;
  AnnotationPageWriter page(file);
  page.add(sheet_a1());
  // The closing brackets of the list and the page are only there after finish, so the text must
  // not be compared before it.
  page.finish();
  // The outline in the SVG goes round the sheet, taking the points in the order 0, 2, 3, 1; in
  // their stored order the polygon would cross itself. Longitude and latitude have at least eight
  // decimals, so 9.5 is written 9.50000000, but longer values keep all their digits, as
  // 9.528759123456789 does. Pixel positions are not padded. The raw string opens directly before
  // the brace and ends after a line feed, because both ends of the text are compared as well.
  EXPECT_EQ(file.text, R"({
  "@context": [
    "http://iiif.io/api/extension/georef/1/context.json",
    "http://iiif.io/api/presentation/3/context.json"
  ],
  "type": "AnnotationPage",
  "items": [
    {
      "@context": [
        "http://iiif.io/api/extension/georef/1/context.json",
        "http://iiif.io/api/presentation/3/context.json"
      ],
      "id": "https://i.example/iiif/3/A1#georeference",
      "type": "Annotation",
      "motivation": "georeferencing",
      "target": {
        "type": "SpecificResource",
        "source": {
          "id": "https://i.example/iiif/3/A1",
          "type": "ImageService3",
          "width": 1601,
          "height": 1601
        },
        "selector": {
          "type": "SvgSelector",
          "value": "<svg width=\"1601\" height=\"1601\"><polygon points=\"0.5,0.5 1600.5,0.5 1600.5,1600.5 0.5,1600.5\"/></svg>"
        }
      },
      "body": {
        "type": "FeatureCollection",
        "transformation": {
          "type": "polynomial",
          "options": {
            "order": 1
          }
        },
        "resourceCrs": {
          "name": "DHDN / 3-degree Gauss-Kruger zone 3",
          "definition": "+proj=tmerc +lon_0=9"
        },
        "features": [
          {
            "type": "Feature",
            "properties": {
              "resourceCoords": [
                0.5,
                0.5
              ]
            },
            "geometry": {
              "type": "Point",
              "coordinates": [
                9.50000000,
                51.25000000
              ]
            }
          },
          {
            "type": "Feature",
            "properties": {
              "resourceCoords": [
                0.5,
                1600.5
              ]
            },
            "geometry": {
              "type": "Point",
              "coordinates": [
                9.50000000,
                51.2320312345678
              ]
            }
          },
          {
            "type": "Feature",
            "properties": {
              "resourceCoords": [
                1600.5,
                0.5
              ]
            },
            "geometry": {
              "type": "Point",
              "coordinates": [
                9.528759123456789,
                51.25000000
              ]
            }
          },
          {
            "type": "Feature",
            "properties": {
              "resourceCoords": [
                1600.5,
                1600.5
              ]
            },
            "geometry": {
              "type": "Point",
              "coordinates": [
                9.528759123456789,
                51.2320312345678
              ]
            }
          }
        ]
      }
    }
  ]
}
)");
}

TEST(AnnotationPage, ImageApi2NamesItsServiceByAtId) {
  GeoreferenceAnnotation annotation = sheet_a1();
  annotation.image_api = ImageApi::kVersion2;
  // The name of the reference system is still set, so this shows that the definition alone decides
  // whether resourceCrs is written.
  annotation.crs_definition = "";  // no resourceCrs then
  TextFile file;
  AnnotationPageWriter page(file);
  page.add(annotation);
  // A second annotation makes the writer put a separator between two items; without it the parse
  // below would throw. The checks then look at item 1, the one written after the separator.
  page.add(annotation);
  page.finish();
  Json json = Json::parse(file.text);
  ASSERT_EQ(json["items"].size(), 2u);
  const Json& source = json["items"][1]["target"]["source"];
  // Comparing parsed objects ignores layout and key order but not extra keys, so an "id" left
  // beside the "@id" would fail here.
  EXPECT_EQ(source, Json::parse(R"({"@id": "https://i.example/iiif/3/A1",
      "type": "ImageService2", "width": 1601, "height": 1601})"));
  EXPECT_FALSE(json["items"][1]["body"].contains("resourceCrs"));
}

TEST(AnnotationPage, AnEmptyPageHasAnEmptyList) {
  TextFile file;
  AnnotationPageWriter page(file);
  page.finish();
  EXPECT_EQ(Json::parse(file.text)["items"], Json::array());
  // The tail compared is 14 characters long: 11 for the list with its key, then a line feed, the
  // brace and the last line feed. With no items, both brackets stay on the key's line.
  EXPECT_EQ(file.text.substr(file.text.size() - 14), "\"items\": []\n}\n");
}

// Pixel positions of any size keep every digit of their double, without
// an exponent, in the SVG as in the JSON.
TEST(AnnotationPage, PixelPositionsArePlainDecimalsThatReadBackExactly) {
  // Each value is awkward in its own way: 1e-8 and 3.4e20 are often printed with an exponent, 0.1
  // + 0.2 needs 17 significant digits, and 5e-324 is the smallest double above zero, with its
  // first nonzero digit at the 324th decimal. The negative zero has to lose its sign, since the
  // check below allows only digits and a point; it still compares equal to 0.
  const double values[] = {1e-8,  12670.5595703125, 0.1 + 0.2, 3.4e20, -0.0,
                           5e-324};
  for (double value : values) {
    GeoreferenceAnnotation annotation = sheet_a1();
    annotation.points[0].resource_x = value;
    std::string svg = neatline_svg(annotation);
    // The 8 skips the length of points=" itself. Point 0 is the first corner of the outline, so
    // its x is the text up to the next comma, for example 0.00000001 for 1e-8.
    std::size_t start = svg.find("points=\"") + 8;
    std::string first = svg.substr(start, svg.find(',', start) - start);
    EXPECT_EQ(first.find_first_not_of("0123456789."), std::string::npos)
        << first;
    // The comparison is exact, with no tolerance, so a single digit dropped too early would fail
    // it.
    EXPECT_EQ(std::strtod(first.c_str(), nullptr), value) << first;

    TextFile file;
    AnnotationPageWriter page(file);
    page.add(annotation);
    page.finish();
    Json json = Json::parse(file.text);
    const Json& feature = json["items"][0]["body"]["features"][0];
    // The JSON is written separately from the SVG string above, so the same value is checked there
    // too. Asking for a double also covers a number written without a point, which the parser may
    // hold as an integer.
    EXPECT_EQ(feature["properties"]["resourceCoords"][0].get<double>(), value);
  }
}

}  // namespace
}  // namespace korveld
