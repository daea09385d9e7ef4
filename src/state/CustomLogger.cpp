#include "state/CustomLogger.h"

#include "platform/log/Log.h"

namespace crossrace {

void CustomLogger::ShowLog(std::string_view text) { engine::Log::Info(text); }

void CustomLogger::ShowLog(std::string_view text, const void*) { engine::Log::Info(text); }

void CustomLogger::ShowFlag(bool flag) { engine::Log::Info(flag ? "True" : "False"); }

void CustomLogger::ShowErrorLog(std::string_view text) { engine::Log::Error(text); }

void CustomLogger::ShowErrorLog(std::string_view text, const void*) { engine::Log::Error(text); }

}  // namespace crossrace
