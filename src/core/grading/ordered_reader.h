#pragma once
// Reading a list of card images in order on several threads. The workers read
// ahead, each card with the orientation carried into the run; the calling
// thread hands the readings over in list order and reads again the rare card
// whose reading depended on the orientation of the card before it, so the
// readings are exactly those of one thread reading card after card, whatever
// the number of threads. The desktop program's runs and the batch tool's read
// and grade commands all read through here.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <vector>

#include "recognition/card_reading.h"
#include "template/card_template.h"

namespace tallyon {

// Reads one card image file: decodes it and runs the recognition with
// `previous` as the orientation carried from the previous card. Must touch
// nothing but its arguments (it runs on worker threads). An image that cannot
// be decoded returns a reading with success = false and the reason in
// `failure`.
using CardReader = std::function<CardReading(const std::filesystem::path& image, const CardTemplate& cardTemplate,
                                             const ReadOptions& options, Orientation previous)>;

// The reader the program uses: the image decoded to grey, then ReadCard.
CardReader DefaultCardReader();

// Called on the calling thread for card `index` of the list, in list order,
// with its reading; returns false to end the run after this card.
using ReadingHandler = std::function<bool(std::size_t index, CardReading& reading)>;

struct OrderedReadOptions {
    // The orientation carried into the run (the last card read before it).
    Orientation carried = Orientation::Unknown;
    CardReader reader = DefaultCardReader();
};

struct OrderedReadSummary {
    std::size_t handed = 0;  // readings handed to the handler
    bool stopped = false;    // the stop token or the handler ended the run before the last card
    Orientation carried = Orientation::Unknown; // the orientation carried out of the run
};

// Reads `images` in order on `threads` threads (at least 1) and hands each
// reading to `onCard`. The stop token is looked at after each card handed
// over: the run ends after the cards in progress. A reader that throws gives an
// unreadable card with the exception's text as the reason.
OrderedReadSummary ReadCardsInOrder(const std::vector<std::filesystem::path>& images,
                                    const CardTemplate& cardTemplate, const ReadOptions& options, int threads,
                                    std::stop_token stop, const ReadingHandler& onCard,
                                    const OrderedReadOptions& run = {});

// The orientation a run carries on after `reading` when `carried` came in.
Orientation CarriedAfter(const CardReading& reading, Orientation carried);

} // namespace tallyon
