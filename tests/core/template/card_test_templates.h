#pragma once
// Small card templates built in code for the layout and renderer tests.

#include "template/card_template.h"

namespace tallyon::test {

// 8-digit vertical exam number at columns 2..9 from row 3, `questions`
// horizontal questions of `options` options in blocks of five rows, one item
// "Class" of two fields (ten options labelled 0..9) in two header rows and
// one item "Subject" running down with long labels.
inline CardTemplate SmallCardTemplate(int questions = 10, int options = 4)
{
    CardTemplate t;
    t.name = "Small";
    t.headerRows = 2;
    t.columns = 30;
    t.rows = 14;
    t.digits = 8;
    t.options = static_cast<std::int16_t>(options);
    t.questions = static_cast<std::int16_t>(questions);
    t.examVertical = true;
    t.digitStart = DigitStart::Zero;
    for (int d = 0; d < 8; ++d)
        t.examPositions.push_back({static_cast<std::int16_t>(2 + d), 3});
    for (int q = 0; q < questions; ++q)
        t.answerPositions.push_back({static_cast<std::int16_t>(17 + (q / 5 % 2) * (options + 2)),
                                     static_cast<std::int16_t>(2 + q % 5 + (q / 10) * 6)});
    AdditionalItem cls;
    cls.name = "Class";
    cls.fieldCount = 2;
    cls.combineRule = 1;
    cls.optionCount = 10;
    cls.fields.resize(2);
    cls.fields[0].first = {17, -1};
    cls.fields[1].first = {17, 0};
    for (int k = 0; k < 10; ++k)
        cls.labels.push_back(std::to_string(k));
    AdditionalItem subject;
    subject.name = "Subject";
    subject.fieldCount = 1;
    subject.optionCount = 3;
    subject.runsDown = true;
    subject.fields.resize(1);
    subject.fields[0].first = {12, 3};
    subject.labels = {"MATH", "ENG", "PHYS"};
    t.items = {cls, subject};
    return t;
}

} // namespace tallyon::test
