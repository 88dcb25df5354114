// Reads an annotation page as the Allmaps viewers read it, with Allmaps'
// own packages, and writes what they make of each map as JSON on standard
// output: its image, mask and control points as parsed, and where its
// transformers put the image's four corners.
//
//   node read_annotations.mjs PAGE.json
//
// @allmaps/annotation parses the page (any schema error ends the script
// with status 1 and the error on standard error). For each map, the
// ProjectedGcpTransformer of @allmaps/project (a GcpTransformer of
// @allmaps/transform) fits the control points in the map's resourceCrs, as
// the viewers do with it, and in Web Mercator, as a viewer without it
// does; each gives the WGS84 longitude and latitude of the image's corners
// (0, 0), (width, 0), (width, height) and (0, height).
import { readFileSync } from 'node:fs';

import { parseAnnotation } from '@allmaps/annotation';
import { ProjectedGcpTransformer } from '@allmaps/project';

const page = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const maps = parseAnnotation(page);
const result = maps.map((map) => {
  const { width, height } = map.resource;
  const corners = [[0, 0], [width, 0], [width, height], [0, height]];
  const inCrs = ProjectedGcpTransformer.fromGeoreferencedMap(map);
  const inWebMercator = new ProjectedGcpTransformer(
      map.gcps, map.transformation.type);
  return {
    id: map.id,
    resource: map.resource,
    resourceMask: map.resourceMask,
    gcps: map.gcps,
    transformation: map.transformation,
    resourceCrs: map.resourceCrs,
    cornersInCrs: corners.map((corner) => inCrs.transformToGeo(corner)),
    cornersInWebMercator:
        corners.map((corner) => inWebMercator.transformToGeo(corner)),
  };
});
process.stdout.write(JSON.stringify(result));
