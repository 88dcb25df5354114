/*
 * Serialises each scan's control points, outline and image service as JSON, streamed to a
 * PrintTarget so that one annotation at a time is built in memory. The constructor writes the
 * page's head, add() fills json_ with a single annotation and sends it off, and finish() closes
 * the page. They have to run in that order, with finish() called once. The page's list brackets,
 * separators and end are literal text around the JsonWriter's output, so their indentation must
 * agree with the writer's. The helpers append to the writer they are given, so the order of calls
 * is the order of the members.
 */
#include "gis/georeference_annotation.h"

#include "check/image_service.h"
#include "check/number_forms.h"

namespace korveld {
namespace {

constexpr std::string_view kContexts[] = {
    "http://iiif.io/api/extension/georef/1/context.json",
    "http://iiif.io/api/presentation/3/context.json",
};

// The ring of the neatline, by index into the points: upper left, upper
// right, lower right, lower left.
constexpr int kRing[] = {0, 2, 3, 1};

// The decimals of a longitude or latitude: 1e-8 degrees is about a
// millimetre; more are written where the double has them.
constexpr int kDegreeDecimals = 8;

// The page's two ends, after its list of items.
constexpr std::string_view kEmptyPageEnd = "]\n}\n";
// Starts with the newline that the last annotation lacks, because add() writes its separator
// before an item and not after it.
constexpr std::string_view kPageEnd = "\n  ]\n}\n";
// Items of the page's list sit two levels in.
constexpr std::size_t kItemDepth = 2;

void write_contexts(JsonWriter& json) {
  json.key("@context");
  json.begin_list();
  for (std::string_view context : kContexts) json.utf8_text(context);
  json.end_list();
}

// `digits` is the caller's scratch buffer; it is cleared first because append_plain_decimal() adds
// to what is there. `decimals` is a minimum: with 0, a position of 0.5 still keeps its fraction.
void write_plain(JsonWriter& json, double value, int decimals,
                 std::string& digits) {
  digits.clear();
  append_plain_decimal(digits, value, decimals);
  json.number_text(digits);
}

void write_source(JsonWriter& json, const GeoreferenceAnnotation& annotation) {
  // The version changes both the identifier's key and the type, "@id" with "ImageService2" or "id"
  // with "ImageService3"; the two must change together. Any value but kVersion2 takes the second
  // form.
  const bool version2 = annotation.image_api == ImageApi::kVersion2;
  json.key("source");
  json.begin_object();
  json.key(version2 ? "@id" : "id");
  json.utf8_text(annotation.service_id);
  json.key("type");
  json.utf8_text(version2 ? "ImageService2" : "ImageService3");
  json.key("width");
  json.whole(annotation.width);
  json.key("height");
  json.whole(annotation.height);
  json.end_object();
}

void write_target(JsonWriter& json, const GeoreferenceAnnotation& annotation) {
  json.key("target");
  json.begin_object();
  json.key("type");
  json.utf8_text("SpecificResource");
  write_source(json, annotation);
  json.key("selector");
  json.begin_object();
  json.key("type");
  json.utf8_text("SvgSelector");
  json.key("value");
  // The polygon is in pixels of the width and height that write_source() has just given, so both
  // must describe the same served image.
  json.utf8_text(neatline_svg(annotation));
  json.end_object();
  json.end_object();
}

void write_feature(JsonWriter& json, const AnnotatedPoint& point,
                   std::string& digits) {
  json.begin_object();
  json.key("type");
  json.utf8_text("Feature");
  json.key("properties");
  json.begin_object();
  json.key("resourceCoords");
  json.begin_list();
  write_plain(json, point.resource_x, 0, digits);
  write_plain(json, point.resource_y, 0, digits);
  json.end_list();
  json.end_object();
  json.key("geometry");
  json.begin_object();
  json.key("type");
  json.utf8_text("Point");
  json.key("coordinates");
  json.begin_list();
  // Longitude goes before latitude, the order GeoJSON fixes for coordinates; swapped, the point
  // would land elsewhere on the map.
  write_plain(json, point.longitude, kDegreeDecimals, digits);
  write_plain(json, point.latitude, kDegreeDecimals, digits);
  json.end_list();
  json.end_object();
  json.end_object();
}

void write_body(JsonWriter& json, const GeoreferenceAnnotation& annotation,
                std::string& digits) {
  json.key("body");
  json.begin_object();
  json.key("type");
  json.utf8_text("FeatureCollection");
  // The first-order polynomial is the affine fit that --fit writes.
  json.key("transformation");
  json.begin_object();
  json.key("type");
  json.utf8_text("polynomial");
  json.key("options");
  json.begin_object();
  json.key("order");
  json.whole(1);
  json.end_object();
  json.end_object();
  // The definition alone decides: a name without one is dropped together with the whole member.
  if (!annotation.crs_definition.empty()) {
    json.key("resourceCrs");
    json.begin_object();
    json.key("name");
    json.utf8_text(annotation.crs_name);
    json.key("definition");
    json.utf8_text(annotation.crs_definition);
    json.end_object();
  }
  json.key("features");
  json.begin_list();
  // The points go out as stored, 1 to 4, and not in the ring order that the neatline uses.
  for (const AnnotatedPoint& point : annotation.points) {
    write_feature(json, point, digits);
  }
  json.end_list();
  json.end_object();
}

}  // namespace

std::string neatline_svg(const GeoreferenceAnnotation& annotation) {
  std::string svg = "<svg width=\"";
  svg += std::to_string(annotation.width);
  svg += "\" height=\"";
  svg += std::to_string(annotation.height);
  svg += "\"><polygon points=\"";
  for (int index : kRing) {
    const AnnotatedPoint& point = annotation.points[index];
    // The indices in kRing are all different, so this holds for every corner but the first and
    // puts spaces only between pairs.
    if (index != kRing[0]) svg += ' ';
    append_plain_decimal(svg, point.resource_x);
    svg += ',';
    append_plain_decimal(svg, point.resource_y);
  }
  svg += "\"/></svg>";
  return svg;
}

// Keeps a reference to `file`, which must outlive the writer. json_ starts at the depth of a list
// item, so that its lines are indented to fit the page around them.
AnnotationPageWriter::AnnotationPageWriter(PrintTarget& file)
    : file_(file), json_(kItemDepth) {
  // The page's start, up to its list of items, whose entries follow one by
  // one.
  JsonWriter page;
  page.begin_object();
  write_contexts(page);
  page.key("type");
  page.utf8_text("AnnotationPage");
  page.key("items");
  // The object is still open when its text is taken; finish() supplies the closing brace.
  std::string_view start = page.written();
  file_.write_bytes(start);
  file_.write_bytes("[");
}

void AnnotationPageWriter::add(const GeoreferenceAnnotation& annotation) {
  json_.clear();
  json_.begin_object();
  write_contexts(json_);
  json_.key("id");
  json_.utf8_text(georeference_annotation_id(annotation.service_id));
  json_.key("type");
  json_.utf8_text("Annotation");
  json_.key("motivation");
  json_.utf8_text("georeferencing");
  write_target(json_, annotation);
  write_body(json_, annotation, digits_);
  json_.end_object();
  // The four spaces are kItemDepth levels of two, for the annotation's first line.
  file_.write_bytes(empty_ ? "\n    " : ",\n    ");
  file_.write_bytes(json_.written());
  empty_ = false;
}

void AnnotationPageWriter::finish() {
  file_.write_bytes(empty_ ? kEmptyPageEnd : kPageEnd);
}

}  // namespace korveld
