#include "app/storyboard/MainStoryboard.h"

#include "app/storyboard/SceneSupport.h"
#include "platform/ui/Storyboard.h"

// Scenes of the vehicle page and its Info and Live tabs.
void defineVehicleScenes(platform::Storyboard& storyboard) {
    (void)storyboard;
}
