// The disassembler core.
#pragma once
