#pragma once

// The row of a value with its caption ("InfoCell"): the value is the cell's main text, the caption
// its detail text. The account page and the vehicle page's tabs show their records in it.
class InfoCell {
public:
    InfoCell() = delete;

    static constexpr const char* kIdentifier = "InfoCell";
};
