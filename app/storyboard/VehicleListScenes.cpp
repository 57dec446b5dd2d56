#include "app/storyboard/MainStoryboard.h"

#include "app/storyboard/SceneSupport.h"
#include "platform/ui/Storyboard.h"

// Scenes of the vehicle list, the vehicle chooser, the account and about pages and their cells.
void defineVehicleListScenes(platform::Storyboard& storyboard) {
    (void)storyboard;
}
