#pragma once
// A card template describes one printed answer-card type: the grid inside the
// printed frame, where the exam-number digits and the answers lie in it, and the
// additional items (class code, subject code, ...). Templates are INI files
// "<name>.DTK" in the data folder's "DaTiKa" folder.
//
// Grid coordinates: header rows are 1-h .. 0, grid rows 1..V, grid columns 1..H.
// Every cell a template refers to lies within kMinGridCoord..kMaxGridCoord.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tallyon {

// Template files store grid positions in -20..100; a value outside is a damaged
// file, not a larger card. The cell grey matrix has exactly this range.
constexpr int kMinGridCoord = -20;
constexpr int kMaxGridCoord = 100;

// Limits of the model: items per template, fields per item, labels per item.
constexpr int kMaxAdditionalItems = 50;
constexpr int kMaxItemFields = 50;
constexpr int kMaxItemOptions = 41;

// Grid position of one cell. Header rows are <= 0, grid rows from 1.
struct GridPos {
    std::int16_t col = 0; // the file's "X" key
    std::int16_t row = 0; // the file's "Y" key
    friend bool operator==(const GridPos&, const GridPos&) = default;
};

// What the first of the ten exam-number cells of a digit stands for.
enum class DigitStart : std::uint8_t {
    Zero, // cells are 0..9
    One,  // cells are 1..9 then 0
    Nine, // cells are 9 down to 0
    Other // any other value: every cell reads as the empty text
};

// Attribute slots of one item field, as the file describes them (slot 0 "NAME",
// 1 the field number, 2 "SINGLE", 3 "TYPE2", 4 "EVALUATION2", 5 "option",
// 6 "aspect", 7 the X key, 8 the Y key, 10..50 option labels 1..41).
constexpr int kItemSlotCount = 51;

struct ItemField {
    GridPos first;                                   // first option cell
    std::vector<std::string> attributes = std::vector<std::string>(kItemSlotCount);
};

struct AdditionalItem {
    std::string name;           // "NAME": caption of the grading-list column
    std::int16_t fieldCount = 0; // "FIELDS", 0..50
    std::string single;         // "SINGLE", stored only
    std::string type2;          // "TYPE2", stored only
    std::int16_t combineRule = 0; // "EVALUATION2": 1 join, 2 sum, 3 difference,
                                  // 4 product, 5 quotient, 6 min, 7 max, else replace
    std::int16_t optionCount = 0; // "option", K: option cells per field, 1..41
    bool runsDown = false;        // "aspect" = 1: the K cells run down successive rows
    std::vector<ItemField> fields;      // fields 1..F at index 0..F-1
    std::vector<std::string> labels;    // option labels 1..K at index 0..K-1
};

struct CardTemplate {
    std::string name; // without extension

    std::int16_t headerRows = 0;      // "BIAOTOUHANGSHU", h
    std::int16_t columns = 0;         // "SHUIPINGDANYUANGESHU", H
    std::int16_t rows = 0;            // "CHUIZHIDANYUANGESHU", V
    std::int16_t digits = 0;          // "KAOHAOWEISHU", D
    std::int16_t options = 0;         // "MEITIXUANXIANGSHU", N
    std::int16_t questions = 0;       // "DTK_ZONGTISHU", Q

    std::string examDirection;    // "KAOHAOFANGXIANG", trimmed as read
    std::string answerDirection;  // "DAANFANGXIANG", trimmed as read
    std::string digitStartText;   // "DAANCHUSHIZHI", trimmed as read
    bool examVertical = false;    // direction text contains "CHUIZHI"
    bool answersVertical = false; // direction text contains "CHUIZHI"
    DigitStart digitStart = DigitStart::Zero;

    std::vector<GridPos> examPositions;   // digit d (1..D) at index d-1
    std::vector<GridPos> answerPositions; // question q (1..Q) at index q-1

    std::vector<AdditionalItem> items; // "ADD_IN" items 1..n at index 0..n-1
};

// Parses a template from the text of a .DTK file (UTF-8 or GB18030). Missing
// keys read as 0 (the direction and digit-start texts as "0"); every number is
// read leniently and rounded to 16 bits. Refuses, whole, a template beyond the
// model's limits with FailureCode::LimitExceeded, the language key of the
// message in `languageKey` and the reason in `detail`:
//  - more than 50 items, 50 fields per item or 41 option labels per item; an
//    item with fields but no option cells; a negative count;
//  - H or V below 2 or above 100, more than 20 header rows, or V + h above 100
//    (the grid lines -h .. V + h must fit the reader's -20..100 tables);
//  - any cell the reader samples outside -20..100: the ten cells of each exam
//    digit, each question's label cell and N option cells, each item field's
//    label cell and K option cells.
Result<CardTemplate> ParseCardTemplate(std::string_view iniText, std::string name = {});

// Loads "<dataFolder>/DaTiKa/<name>.DTK" (folder and file matched without
// regard to case). The name is trimmed; a name holding a path separator or ".."
// is refused with FailureCode::InvalidName; a missing file gives FileNotFound.
Result<CardTemplate> LoadCardTemplate(const std::filesystem::path& dataFolder, std::string_view name);

// Loads a template from an explicit .DTK file path.
Result<CardTemplate> LoadCardTemplateFile(const std::filesystem::path& file);

} // namespace tallyon
