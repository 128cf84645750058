#pragma once

// The small reactive-streams toolkit of the platform layer.
#include "zel/platform/rx/Disposable.hpp"
#include "zel/platform/rx/Observable.hpp"
#include "zel/platform/rx/PublishSubject.hpp"
#include "zel/platform/rx/Scheduler.hpp"
#include "zel/platform/rx/Single.hpp"
#include "zel/platform/rx/ValueRelay.hpp"
