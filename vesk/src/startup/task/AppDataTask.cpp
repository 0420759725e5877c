#include "startup/task/AppDataTask.h"

#include "service/IPathService.h"
#include "startup/ServiceRegistry.h"
#include "startup/task/AssetCopier.h"
#include "usecase/ConfigUseCase.h"

QCoro::Task<> AppDataTask::initialize(LaunchContext &context) {
  auto paths = context.registry.get<IPathService>();
  AssetCopier(assetRoot_).copyAssets(paths->getProjectPath(), paths->separator());
  context.registry.get<ConfigUseCase>()->loadUserSettingCache();
  co_return;
}
