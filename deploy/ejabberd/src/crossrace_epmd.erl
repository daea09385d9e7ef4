%% Finds the nodes of the chat cluster without epmd: every node listens for
%% the cluster on the port it is given (-crossrace_dist_port), and knows the
%% others' from -crossrace_peers NAME@HOST:PORT,... and from the peers that
%% connect to it. Nothing runs beside the nodes, so nothing outlives them.
-module(crossrace_epmd).
-export([start_link/0, register_node/2, register_node/3, listen_port_please/2,
         port_please/2, port_please/3, address_please/3, names/0, names/1,
         own_port/0, learn/2]).

start_link() ->
    ets:new(?MODULE, [named_table, public, set, {read_concurrency, true}]),
    lists:foreach(fun add_peer/1, peers()),
    ignore.

register_node(Name, Port) -> register_node(Name, Port, inet_tcp).
register_node(_Name, _Port, _Driver) ->
    %% A creation of its own each start, so peers tell a restarted node apart.
    {ok, rand:uniform(16#7fffffff - 4) + 3}.

listen_port_please(_Name, _Host) -> {ok, own_port()}.

port_please(Name, Host) -> port_please(Name, Host, infinity).
port_please(Name, Host, _Timeout) ->
    case ets:lookup(?MODULE, {str(Name), str(Host)}) of
        [{_, Port}] -> {port, Port, 6};
        [] -> noport
    end.

%% The address and the port at once, so port_please is not needed.
address_please(Name, Host, Family) ->
    case inet:getaddr(str(Host), Family) of
        {ok, Ip} ->
            case port_please(Name, Host) of
                {port, Port, Version} -> {ok, Ip, Port, Version};
                noport -> {error, nxdomain}
            end;
        Error -> Error
    end.

names() -> names(localhost).
names(_Host) -> {error, address}.

own_port() ->
    {ok, [[Port]]} = init:get_argument(crossrace_dist_port),
    list_to_integer(Port).

%% Called once a peer is connected: it tells its own port.
learn(Node, Port) when is_integer(Port) ->
    [Name, Host] = string:split(atom_to_list(Node), "@"),
    ets:insert(?MODULE, {{Name, Host}, Port}).

peers() ->
    case init:get_argument(crossrace_peers) of
        {ok, [[List]]} -> [P || P <- string:split(List, ",", all), P =/= ""];
        _ -> []
    end.

add_peer(Spec) ->
    [Node, Port] = string:split(Spec, ":", trailing),
    [Name, Host] = string:split(Node, "@"),
    ets:insert(?MODULE, {{Name, Host}, list_to_integer(Port)}).

str(A) when is_atom(A) -> atom_to_list(A);
str(Ip) when is_tuple(Ip) -> inet:ntoa(Ip);
str(B) when is_binary(B) -> binary_to_list(B);
str(L) -> L.
