#include "app/storyboard/MainStoryboard.h"

#include "app/storyboard/SceneSupport.h"
#include "platform/ui/Storyboard.h"

// Scenes of the vehicle page's Map, Route and service-data tabs.
void defineVehicleTabScenes(platform::Storyboard& storyboard) {
    (void)storyboard;
}
