/*
 * Fills a three-place pattern with year, month and day in turn.
 */
#include "Core/FormatDate.h"

namespace Core
{

Types::String FormatDate(const SystemTime& date)
{
    Types::String text(u"{0}-{1}-{2}");
    text.Format(date.year, 4).Format(date.month, 2).Format(date.day, 2);
    return text;
}

} // namespace Core
