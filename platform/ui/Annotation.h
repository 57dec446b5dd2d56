#pragma once

#include "platform/foundation/Coordinate.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace platform {

// Something shown at a position of a map, with the texts of its callout.
class Annotation {
public:
    virtual ~Annotation() = default;
    virtual Coordinate coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
    // The object that the annotation stands for: a map holds one annotation per object.
    virtual const void* identity() const { return this; }
};

// A record that is its own annotation: its coordinate(), title() and subtitle() are read each
// time the map asks, so a change of the record shows.
template <class Record> class RecordAnnotation : public Annotation {
public:
    explicit RecordAnnotation(std::shared_ptr<Record> record) : m_record(std::move(record)) {}

    const std::shared_ptr<Record>& record() const { return m_record; }

    Coordinate coordinate() const override { return m_record ? m_record->coordinate() : Coordinate{}; }
    std::optional<std::string> title() const override {
        return m_record ? std::optional<std::string>(m_record->title()) : std::nullopt;
    }
    std::optional<std::string> subtitle() const override {
        return m_record ? std::optional<std::string>(m_record->subtitle()) : std::nullopt;
    }
    const void* identity() const override { return m_record.get(); }

private:
    std::shared_ptr<Record> m_record;
};

// The annotation that shows the object: the object itself when it is an annotation, else a record
// annotation around it.
template <class T> std::shared_ptr<Annotation> annotationFor(const std::shared_ptr<T>& object) {
    if constexpr (std::is_base_of_v<Annotation, T>)
        return object;
    else
        return object ? std::make_shared<RecordAnnotation<T>>(object) : nullptr;
}

// The record of type T that the annotation shows, or nothing when it shows something else.
template <class T> std::shared_ptr<T> annotationRecord(const std::shared_ptr<Annotation>& annotation) {
    if constexpr (std::is_base_of_v<Annotation, T>) {
        return std::dynamic_pointer_cast<T>(annotation);
    } else {
        auto wrapper = std::dynamic_pointer_cast<RecordAnnotation<T>>(annotation);
        return wrapper ? wrapper->record() : nullptr;
    }
}

// An annotation of its own: a position and two texts.
class PointAnnotation : public Annotation {
public:
    PointAnnotation() = default;
    explicit PointAnnotation(Coordinate coordinate, std::optional<std::string> title = std::nullopt,
                             std::optional<std::string> subtitle = std::nullopt)
        : m_coordinate(coordinate), m_title(std::move(title)), m_subtitle(std::move(subtitle)) {}

    Coordinate coordinate() const override { return m_coordinate; }
    void setCoordinate(Coordinate coordinate) { m_coordinate = coordinate; }
    std::optional<std::string> title() const override { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    std::optional<std::string> subtitle() const override { return m_subtitle; }
    void setSubtitle(std::optional<std::string> subtitle) { m_subtitle = std::move(subtitle); }

private:
    Coordinate m_coordinate;
    std::optional<std::string> m_title;
    std::optional<std::string> m_subtitle;
};

} // namespace platform
