#pragma once

// Application-wide start-up shared by the program and the tests: the title and the resources.
void initApplication();
