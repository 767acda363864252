// The shipped level scene with the road fragments of content/fragments/road spliced in, the
// way they go into the scene files: each fragment names the object it goes into ("into":
// {"file", "object"}, an empty object for new root objects) and brings "components" for that
// object and "objects" for its children. The asset fragment brings tables to merge into the
// asset table.
#pragma once

#include <string>
#include <vector>

namespace cb::test {

// gameplay.json with its included files resolved and every road fragment spliced in.
std::string spliced_gameplay();
// content/assets.json and the road fragments' asset tables, to be read in this order.
std::vector<std::string> road_asset_tables();

}  // namespace cb::test
