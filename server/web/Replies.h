#pragma once

#include <nlohmann/json.hpp>

#include "HttpServer.h"

namespace crossrace::web {

// 200 with {"data": data}; refusals go through WebService::Fail.
void Reply(HttpResponse& res, const nlohmann::json& data);

}  // namespace crossrace::web
