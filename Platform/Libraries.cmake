# Extra libraries of single platform facilities.
