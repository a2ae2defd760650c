#pragma once

namespace standin {

struct SampleData;

// The events tab's share of the sample: per city, recommended and ordinary
// events, single and not, with names of one and of three lines, pages with
// and without cameras, and events with three, two and no recorded videos.
void appendEventsTabSamples(SampleData &data);

} // namespace standin
