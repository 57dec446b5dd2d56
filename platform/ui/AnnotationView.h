#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {

class Annotation;

enum class AnnotationViewDragState { None, Starting, Dragging, Canceling, Ending };

// The marker of an annotation on a map: an image centred on the annotation's position. The map
// makes these from its delegate's answers and keeps views of removed annotations for reuse by
// their identifier.
class AnnotationView : public View {
public:
    AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier);
    ~AnnotationView() override;

    std::string className() const override { return "AnnotationView"; }
    std::string debugDescription() const override;

    const std::shared_ptr<Annotation>& annotation() const { return m_annotation; }
    void setAnnotation(std::shared_ptr<Annotation> annotation) { m_annotation = std::move(annotation); }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }

    // The view takes the image's size.
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image);

    // A view that is not enabled takes no touches and is never selected.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // Selected by its map (a tap on it, or the map's selectAnnotation).
    bool isSelected() const { return m_selected; }
    // With a callout, the selected view's map shows the annotation's title and subtitle above it.
    bool canShowCallout() const { return m_canShowCallout; }
    void setCanShowCallout(bool shows) { m_canShowCallout = shows; }
    bool isDraggable() const { return m_draggable; }
    void setDraggable(bool draggable) { m_draggable = draggable; }
    AnnotationViewDragState dragState() const { return m_dragState; }
    void setDragState(AnnotationViewDragState state, bool animated = false);

    // Called by the map when the view is taken from its reuse queue.
    virtual void prepareForReuse() {}

private:
    friend class MapView;

    std::shared_ptr<Annotation> m_annotation;
    std::string m_reuseIdentifier;
    std::shared_ptr<Image> m_image;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_canShowCallout = false;
    bool m_draggable = false;
    AnnotationViewDragState m_dragState = AnnotationViewDragState::None;
};

// The marker a map shows for an annotation whose delegate gives no view of its own.
class PinAnnotationView : public AnnotationView {
public:
    using AnnotationView::AnnotationView;

    std::string className() const override { return "PinAnnotationView"; }
};

} // namespace platform
