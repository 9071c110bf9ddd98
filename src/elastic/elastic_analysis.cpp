#include "elastic/elastic.hpp"

namespace geo {

void RUN_ELASTIC_ANALYSIS(Model&, DeformationSystem&, const LoadTables&, rec::Units&) {}

}  // namespace geo
