pytest_plugins = ["sonvik.pytest_plugin"]
