#pragma once

#include <memory>

namespace ardel::lua {

// A desktop has neither sensor: the gyroscope stays off and reads rest, the
// location service fails to start. Input.gyro and Input.location give them.
enum class LocationServiceStatus { Stopped = 0, Initializing = 1, Running = 2, Failed = 3 };
struct Gyroscope {
    bool enabled = false;
};
struct LocationInfo {
    double latitude = 0, longitude = 0, altitude = 0, horizontalAccuracy = 0, verticalAccuracy = 0, timestamp = 0;
};
struct LocationService {
    LocationServiceStatus status = LocationServiceStatus::Stopped;
};
std::shared_ptr<Gyroscope> DeviceGyro();
std::shared_ptr<LocationService> DeviceLocation();
// Screen.sleepTimeout: kept for scripts; a desktop does not dim.
int& SleepTimeoutSetting();
// Application.platform: a RuntimePlatform value.
int CurrentPlatformCode();

// The device, scene and system facilities scripts expect: platform facts,
// log types and the debug log, sleep timeout, gyroscope and location service
// (desktop forms), the scene manager, built-in resources, timed waits, dates
// and time spans, the garbage collector and directory operations.
void RegisterSystemBindings();

}  // namespace ardel::lua
