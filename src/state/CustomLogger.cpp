/*
 * Passes game messages to the engine's log, plain text and flags as information and errors as
 * errors. The overloads with a pointer ignore it and log the text alone.
 */
#include "state/CustomLogger.h"

#include "platform/log/Log.h"

namespace crossrace {

void CustomLogger::ShowLog(std::string_view text) { engine::Log::GameInfo(text); }

void CustomLogger::ShowLog(std::string_view text, const void*) { engine::Log::GameInfo(text); }

void CustomLogger::ShowFlag(bool flag) { engine::Log::GameInfo(flag ? "True" : "False"); }

void CustomLogger::ShowErrorLog(std::string_view text) { engine::Log::GameError(text); }

void CustomLogger::ShowErrorLog(std::string_view text, const void*) { engine::Log::GameError(text); }

}  // namespace crossrace
