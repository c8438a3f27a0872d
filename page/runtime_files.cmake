# The run-time files the programs open in their game folder: the site serves
# them beside the module, and the page fetches them by this list.
set(RUNTIME_FILES egavga.bgi lcom.chr trip.chr)
