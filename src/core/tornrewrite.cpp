/*
 * Extends a failure text with what a half-done rewrite left, judged from two byte counts.
 */
#include "core/tornrewrite.h"

#include "core/platform/sourceend.h"

namespace tornrewrite {

using platform::withThousandsSeparators;

std::string withNote(const std::string& failure, std::int64_t newBytes, std::int64_t oldBytes) {
    // Equal counts omit the last clause, as no old byte remains.
    return failure + "; the target now holds the first " + withThousandsSeparators(newBytes) +
           " bytes of the new content" +
           (oldBytes > newBytes ? " and the old content after them" : "");
}

} // namespace tornrewrite
