// The flip report written out as JSON and as the one summary line on
// standard error. The page is flip_page.h's.
#pragma once
#include <string>
#include "platform/core/flip_report/flip_analysis.h"

// The report as JSON; `recent` is appended as it stands (a JSON array).
std::string flipReportJson(const FlipReport& r, const std::string& recent);
// One line for standard error, without the line feed.
std::string flipSummaryLine(const FlipReport& r);
