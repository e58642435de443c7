// The help texts of fmthost. A command's help is its own text; the ones
// of the commands that take values are followed by kValueHelp, and every
// help by the exit statuses.
#pragma once

namespace fmthost {

extern const char kToolHelp[];
extern const char kValueHelp[];  // the VALUE forms and the formats' limits
extern const char kFormatHelp[];
extern const char kWidthsHelp[];
extern const char kFormatsHelp[];
extern const char kInfoHelp[];
extern const char kCheckHelp[];

}  // namespace fmthost
