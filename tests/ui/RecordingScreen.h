#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

// A screen that writes each life-cycle call it gets into a shared journal ("A load",
// "A willAppear"...), so that tests can check the order across screens.
class RecordingScreen : public platform::ViewController {
public:
    using Journal = std::shared_ptr<std::vector<std::string>>;

    RecordingScreen(std::string name, Journal journal)
        : m_name(std::move(name)), m_journal(std::move(journal)) {}

    const std::string& name() const { return m_name; }

    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }

    void note(const std::string& what) { m_journal->push_back(m_name + " " + what); }

private:
    std::string m_name;
    Journal m_journal;
};

inline RecordingScreen::Journal makeJournal() {
    return std::make_shared<std::vector<std::string>>();
}

// The journal's entries since the last take, which empties it.
inline std::vector<std::string> take(const RecordingScreen::Journal& journal) {
    auto entries = *journal;
    journal->clear();
    return entries;
}
