/*
 * Keeps a durable journal of SiTef administrative operations and drives one operation through it.
 * The coordinator stores the request, marks it as executing, calls the gateway, stores the answer,
 * confirms it when required and concludes; each state is committed before the next outside call,
 * so a crash leaves a row telling how far it got. The journal's writing steps go through
 * NoTerminal, which locks the terminal, checks the command hash and reloads the row. Hashes tie
 * request, answer and printed copies together, and loading refuses a row that no longer matches.
 * Further steps let an operator or supervisor settle interrupted operations.
 */
#include "payments/tef/AdministracaoSiTef.h"

#include <QUuid>

#include "foundation/core/Hash.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::TEF {

using namespace BancoDados;

namespace {

[[noreturn]] void Recusar(const QString& texto) { throw EAdministracaoSiTef(texto); }

// Accepts ASCII digits alone, and an empty text too, so callers must check the length themselves.
bool SomenteDigitos(const QString& t) {
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool Presente(const QString& via) { return !via.isEmpty(); }

// Indexed by the enum's numeric value, so the order must follow TEstadoAdministracaoSiTef. These
// texts are stored in ESTADO and some are written out in the SQL of NoTerminal and Iniciar;
// renaming one means changing those and the stored rows.
const char* const Estados[] = {"SOLICITADA", "EXECUTANDO", "RESPOSTA", "CONFIRMANDO", "CONCLUIDA", "INCERTA"};

QString SN(bool v) { return v ? QStringLiteral("S") : QStringLiteral("N"); }

QString Cortado(const QString& texto) { return texto.left(1000); }

// One state change: the state, ATUALIZADA_EM and the step's own time column.
void Mudar(TTransacao& tx, const QString& id, TEstadoAdministracaoSiTef estado, const char* coluna) {
    // The column name goes into the SQL text, as a name cannot be a bound parameter, so callers
    // must pass a fixed literal. With "INICIADA_EM" the update gains ", INICIADA_EM =
    // CURRENT_TIMESTAMP"; with nullptr just ATUALIZADA_EM is stamped.
    const QString extra = coluna ? QStringLiteral(", %1 = CURRENT_TIMESTAMP").arg(QLatin1String(coluna)) : QString();
    tx.Executar(
        QStringLiteral("update TB_PDV_TEF_ADMIN set ESTADO = :E, ATUALIZADA_EM = CURRENT_TIMESTAMP%1 where ID = :I")
            .arg(extra),
        {{"E", TextoEstadoAdministracaoSiTef(estado)}, {"I", id}});
}

void ExigirMesmoPedido(const TAdministracaoSiTef& a, const TPedidoAdministracaoSiTef& p) {
    if (!(a.Pedido == p)) Recusar(QStringLiteral("Registro administrativo pertence a outro contexto"));
}

} // namespace

// True once an attempt has started and is neither concluded nor released. The query in Iniciar
// states the same rule in SQL for the terminal's other rows, so the two must change together.
bool TAdministracaoSiTef::Pendente() const { return Estado != asSolicitada && Estado != asConcluida && !Liberada; }

// Tells whether the journal alone proves the operation finished: an answer is stored and its
// confirmation was either not required or already sent. An INCERTA row with CONFIRMAR = S and no
// CONFIRMACAO_ENVIADA_EM is not proven. EXECUTANDO is left out because no answer is stored in that
// state.
bool TAdministracaoSiTef::Comprovada() const {
    return (Estado == asRespostaGravada || Estado == asConfirmando || Estado == asIncerta) && !HashResposta.isEmpty() &&
           (!Resposta.ExigeConfirmacao || ConfirmacaoEnviada);
}

// Writes the terminal's own row, creating it on first use. The row stays held until the
// transaction ends, so another transaction stepping on the same terminal conflicts here instead of
// running alongside.
void TravarTerminalAdministrativo(TTransacao& tx, int terminal) {
    tx.Executar(QStringLiteral("update or insert into TB_PDV_TEF_ADM_TRAVA (TERMINAL) values (:T) matching (TERMINAL)"),
                {{"T", terminal}});
}

void TPedidoAdministracaoSiTef::Validar() const {
    // The id must be the hyphenated 36-character form without braces; they are added just for
    // parsing. The all-zero UUID counts as null and is refused like a malformed one.
    if (ID.size() != 36 || QUuid(u'{' + ID + u'}').isNull())
        Recusar(QStringLiteral("Identidade administrativa invalida"));
    if (CNPJ.size() != 14 || Rota.trimmed().isEmpty() || Rota.size() > 64 || Terminal < 1 || Terminal > 32767 ||
        Operador <= 0)
        Recusar(QStringLiteral("Contexto administrativo incompleto"));
    if (!SomenteDigitos(CNPJ)) Recusar(QStringLiteral("CNPJ administrativo invalido"));
}

void TRespostaAdministracaoSiTef::Validar() const {
    if (Rede.size() > 100 || NSU.size() > 100 || Documento.size() > 100)
        Recusar(QStringLiteral("Identidade bancaria administrativa excede o limite"));
    // A copy is either empty, meaning absent, or has visible text. One made of blanks is refused,
    // since Presente would count it as a copy to store.
    for (const QString* via : {&ViaCliente, &ViaLoja})
        if (Presente(*via) && via->trimmed().isEmpty()) Recusar(QStringLiteral("Via administrativa sem conteudo"));
    if (Conteudo.trimmed().isEmpty()) Recusar(QStringLiteral("Resposta administrativa vazia"));
    // An answer that asks for confirmation must be successful and carry network, NSU and document.
    // Without that flag those three may be empty, as in a failed operation or one that moved
    // nothing.
    if (ExigeConfirmacao &&
        (!Sucesso || Rede.trimmed().isEmpty() || NSU.trimmed().isEmpty() || Documento.trimmed().isEmpty()))
        Recusar(QStringLiteral("Resposta sem identidade para confirmacao bancaria"));
}

QString TextoEstadoAdministracaoSiTef(TEstadoAdministracaoSiTef estado) {
    return QString::fromLatin1(Estados[static_cast<int>(estado)]);
}

bool EstadoAdministracaoSiTefDeTexto(const QString& texto, TEstadoAdministracaoSiTef& estado) {
    // The bound is the number of entries in Estados and must grow with it. On an unknown text
    // `estado` is left untouched.
    for (int i = 0; i < 6; ++i)
        if (texto == QLatin1String(Estados[i])) {
            estado = static_cast<TEstadoAdministracaoSiTef>(i);
            return true;
        }
    return false;
}

// The hash covers member names, order and values. Carregar and NoTerminal compare it with the
// stored COMANDO_HASH, so changing anything written here makes existing rows fail as altered.
QString HashComandoAdministracaoSiTef(const TPedidoAdministracaoSiTef& p) {
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"id", p.ID);
    e.Membro(u"cnpj", p.CNPJ);
    e.Membro(u"rota", p.Rota);
    e.Membro(u"terminal", p.Terminal);
    e.Membro(u"operador", p.Operador);
    e.FimObjeto();
    return Sha256Hex(e.Resultado()).toLower();
}

// Starts from the command hash, so an identical answer given to another request has a different
// hash and cannot be moved between rows.
QString HashRespostaAdministracaoSiTef(const QString& comandoHash, const TRespostaAdministracaoSiTef& r) {
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"pedido", comandoHash);
    e.Membro(u"sucesso", SN(r.Sucesso));
    e.Membro(u"confirmar", SN(r.ExigeConfirmacao));
    e.Membro(u"rede", r.Rede);
    e.Membro(u"nsu", r.NSU);
    e.Membro(u"documento", r.Documento);
    e.Membro(u"conteudo", r.Conteudo);
    // With no copies, neither member is written. With at least one, both are, the absent one as
    // empty text. Carregar rebuilds the answer by the same rule, so this condition must not change
    // for stored rows.
    if (Presente(r.ViaCliente) || Presente(r.ViaLoja)) {
        e.Membro(u"via_cliente", r.ViaCliente);
        e.Membro(u"via_loja", r.ViaLoja);
    }
    e.FimObjeto();
    return Sha256Hex(e.Resultado()).toLower();
}

TRegistroAdministracaoSiTefFireDAC::TRegistroAdministracaoSiTefFireDAC(std::shared_ptr<TConexao> conexao)
    : FConexao(conexao ? std::move(conexao) : throw EArgumentNilException(QStringLiteral("Conexao"))) {}

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::Carregar(const QString& id) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    return Carregar(tx, id);
}

// Rebuilds one operation and proves it as it goes: the request against COMANDO_HASH, each copy
// against its own hash, and the whole answer against RESPOSTA_HASH. It runs in the caller's
// transaction, so NoTerminal sees its own uncommitted changes.
TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::Carregar(TTransacao& tx, const QString& id) {
    const auto r = tx.ConsultarRegistro(
        QStringLiteral(
            "select ID, CNPJ, TERMINAL, OPERADOR, ROTA, COMANDO_HASH, ESTADO, SUCESSO, CONFIRMAR, REDE, NSU, "
            "DOCUMENTO, CONTEUDO, RESPOSTA_HASH, DIAGNOSTICO, CONFIRMACAO_ENVIADA_EM, CRIADA_EM, "
            "REGULARIZADA_EM, OPERADOR_REGULARIZACAO from TB_PDV_TEF_ADMIN where ID = :I"),
        {{"I", id}});
    if (!r) Recusar(QStringLiteral("Administracao nao encontrada"));
    TAdministracaoSiTef a;
    a.Pedido.ID = r->Texto("ID");
    a.Pedido.CNPJ = r->Texto("CNPJ");
    a.Pedido.Terminal = r->Inteiro("TERMINAL");
    a.Pedido.Operador = r->Inteiro("OPERADOR");
    a.Pedido.Rota = r->Texto("ROTA");
    // The specific refusals of Validar speak of bad input. Here the data comes from the table, so
    // they are turned into one refusal about the stored row's integrity.
    try {
        a.Pedido.Validar();
    } catch (const EAdministracaoSiTef&) {
        Recusar(QStringLiteral("Integridade do contexto administrativo invalida"));
    }
    const QString comando = r->Texto("COMANDO_HASH");
    if (comando != HashComandoAdministracaoSiTef(a.Pedido))
        Recusar(QStringLiteral("Integridade do contexto administrativo invalida"));
    if (!EstadoAdministracaoSiTefDeTexto(r->Texto("ESTADO"), a.Estado))
        Recusar(QStringLiteral("Estado administrativo invalido"));
    a.Diagnostico = r->Texto("DIAGNOSTICO");
    a.ConfirmacaoEnviada = !r->Nulo("CONFIRMACAO_ENVIADA_EM");
    a.CriadaEm = r->DataHora("CRIADA_EM");
    // A release has no state of its own: it is INCERTA with REGULARIZADA_EM filled. In other
    // states the same column does not mean released.
    a.Liberada = a.Estado == asIncerta && !r->Nulo("REGULARIZADA_EM");
    a.OperadorRegularizacao = r->Nulo("OPERADOR_REGULARIZACAO") ? 0 : r->Inteiro("OPERADOR_REGULARIZACAO");
    // SOLICITADA, EXECUTANDO and INCERTA may exist without an answer. The other three states are
    // reached just after one was stored, so its absence there is refused.
    if (r->Nulo("RESPOSTA_HASH")) {
        if (a.Estado == asRespostaGravada || a.Estado == asConfirmando || a.Estado == asConcluida)
            Recusar(QStringLiteral("Resposta administrativa ausente"));
        return a;
    }
    const QString hash = r->Texto("RESPOSTA_HASH");
    a.HashResposta = hash;
    if (r->Nulo("SUCESSO") || r->Nulo("CONFIRMAR"))
        Recusar(QStringLiteral("Indicadores da resposta administrativa ausentes"));
    TRespostaAdministracaoSiTef& resposta = a.Resposta;
    // Anything but "S" reads as false. If the answer was stored with "S" and the column changed
    // since, the hash recomputed at the end differs and the row is refused.
    resposta.Sucesso = r->Texto("SUCESSO") == u"S";
    resposta.ExigeConfirmacao = r->Texto("CONFIRMAR") == u"S";
    resposta.Rede = r->Texto("REDE");
    resposta.NSU = r->Texto("NSU");
    resposta.Documento = r->Texto("DOCUMENTO");
    resposta.Conteudo = r->Texto("CONTEUDO");
    TResultado vias =
        tx.Consultar(QStringLiteral("select VIA, RESPOSTA_HASH, TEXTO, TEXTO_HASH from TB_PDV_TEF_ADM_IMP "
                                    "where ID_ADMIN = :I order by VIA"),
                     {{"I", a.Pedido.ID}});
    while (vias.Proximo()) {
        const QString texto = vias.Texto("TEXTO");
        // A copy must match its own text hash and also name this row's answer hash, so a valid
        // copy from another answer is not accepted.
        if (Sha256Hex(texto).toLower() != vias.Texto("TEXTO_HASH") || vias.Texto("RESPOSTA_HASH") != hash)
            Recusar(QStringLiteral("Integridade da via administrativa invalida"));
        const int via = vias.Inteiro("VIA");
        if (via == 1)
            resposta.ViaCliente = texto;
        else if (via == 2)
            resposta.ViaLoja = texto;
        else
            Recusar(QStringLiteral("Via administrativa invalida"));
    }
    try {
        resposta.Validar();
    } catch (const EAdministracaoSiTef&) {
        Recusar(QStringLiteral("Integridade da resposta administrativa invalida"));
    }
    // The last check covers what the single ones cannot: a deleted copy row, or a changed network,
    // NSU, document, content or flag, gives another hash.
    if (HashRespostaAdministracaoSiTef(comando, resposta) != hash)
        Recusar(QStringLiteral("Integridade da resposta administrativa invalida"));
    return a;
}

QList<TAdministracaoSiTef> TRegistroAdministracaoSiTefFireDAC::Listar(int terminal) {
    if (terminal < 1 || terminal > 32767) Recusar(QStringLiteral("Terminal administrativo invalido"));
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    QStringList ids;
    TResultado r =
        tx.Consultar(QStringLiteral("select ID from TB_PDV_TEF_ADMIN where TERMINAL = :T order by CRIADA_EM desc, ID"),
                     {{"T", terminal}});
    // The ids are read to the end before Carregar runs its own queries on the same transaction.
    // One row that fails its checks makes the whole listing fail; it is not skipped.
    while (r.Proximo())
        ids.append(r.Texto("ID"));
    QList<TAdministracaoSiTef> lista;
    for (const QString& id : ids)
        lista.append(Carregar(tx, id));
    return lista;
}

// ---- The journal's steps ---------------------------------------------------------------------

template <typename F>
TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::NoTerminal(const TPedidoAdministracaoSiTef& p, bool criar,
                                                                   const char* ponto, F&& acao) {
    // The common frame of the writing steps. It locks the terminal and then the row, checks the
    // stored command, hands the loaded state to `acao`, reloads and commits. The action decides by
    // the state it receives and refuses by throwing, which skips the commit. `criar` allows the
    // row to be inserted and is true in Solicitar alone.
    p.Validar();
    // Callers act on the outside world once a step returns, so the step has to be committed by
    // then. Inside a transaction already open on the connection that could not be assured.
    if (FConexao->EmTransacao()) Recusar(QStringLiteral("Administracao exige transacao propria"));
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Padrao());
    TravarTerminalAdministrativo(tx, p.Terminal);
    const QString comando = HashComandoAdministracaoSiTef(p);
    const QString travar = QStringLiteral("select COMANDO_HASH from TB_PDV_TEF_ADMIN where ID = :I with lock");
    std::optional<TRegistro> linha = tx.ConsultarRegistro(travar, {{"I", p.ID}});
    // Inserting just when the id is missing makes Solicitar repeatable: a second call with the
    // same request finds the row and changes nothing. The same id with, say, another operator
    // gives another hash and is refused below.
    if (!linha && criar) {
        tx.Executar(QStringLiteral("insert into TB_PDV_TEF_ADMIN (ID, CNPJ, TERMINAL, OPERADOR, ROTA, COMANDO_HASH, "
                                   "ESTADO, ATUALIZADA_EM) values (:I, :C, :T, :O, :R, :H, 'SOLICITADA', "
                                   "CURRENT_TIMESTAMP)"),
                    {{"I", p.ID}, {"C", p.CNPJ}, {"T", p.Terminal}, {"O", p.Operador}, {"R", p.Rota}, {"H", comando}});
        linha = tx.ConsultarRegistro(travar, {{"I", p.ID}});
    }
    if (!linha || linha->Texto("COMANDO_HASH") != comando)
        Recusar(QStringLiteral("Contexto administrativo divergente ou ausente"));
    const TAdministracaoSiTef atual = Carregar(tx, p.ID);
    acao(tx, atual);
    // Reloaded before the commit, so the written row passes the full hash checks first. If it does
    // not read back intact, the refusal comes before Confirmar.
    TAdministracaoSiTef depois = Carregar(tx, p.ID);
    tx.Confirmar();
    // Runs after the commit: an interruption at this point finds the step already stored.
    PontoFalha(ponto);
    return depois;
}

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::Solicitar(const TPedidoAdministracaoSiTef& p) {
    return NoTerminal(p, true, "tef.administracao.solicitada", [](TTransacao&, const TAdministracaoSiTef&) {});
}

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::Iniciar(const TPedidoAdministracaoSiTef& p) {
    return NoTerminal(p, false, "tef.administracao.iniciada", [&](TTransacao& tx, const TAdministracaoSiTef& a) {
        // Just the first call for an id passes. A second one finds EXECUTANDO or later, so the
        // same request cannot open the menu twice.
        if (a.Estado != asSolicitada) Recusar(QStringLiteral("Administracao ja iniciada; exige conciliacao"));
        // Looks for another operation of the terminal that started and was neither concluded nor
        // released. One left in EXECUTANDO by a crash blocks new ones until it is settled. As the
        // terminal's lock is held, two requests cannot both find the way free.
        if (tx.ConsultarRegistro(QStringLiteral("select first 1 ID from TB_PDV_TEF_ADMIN where TERMINAL = :T and "
                                                "ID <> :I and ESTADO not in ('SOLICITADA', 'CONCLUIDA') and not "
                                                "(ESTADO = 'INCERTA' and REGULARIZADA_EM is not null)"),
                                 {{"T", p.Terminal}, {"I", p.ID}}))
            Recusar(QStringLiteral("Terminal possui administracao pendente"));
        Mudar(tx, p.ID, asExecutando, "INICIADA_EM");
    });
}

namespace {

// The answer's columns and copy rows, then RESPOSTA.
void GravarRespostaNa(TTransacao& tx, const TPedidoAdministracaoSiTef& p, const TRespostaAdministracaoSiTef& r,
                      const QString& hash) {
    tx.Executar(QStringLiteral("update TB_PDV_TEF_ADMIN set SUCESSO = :S, CONFIRMAR = :C, REDE = :R, NSU = :N, "
                               "DOCUMENTO = :D, CONTEUDO = :X, RESPOSTA_HASH = :H where ID = :I"),
                {{"S", SN(r.Sucesso)},
                 {"C", SN(r.ExigeConfirmacao)},
                 {"R", r.Rede},
                 {"N", r.NSU},
                 {"D", r.Documento},
                 {"X", r.Conteudo},
                 {"H", hash},
                 {"I", p.ID}});
    // VIA 1 is the customer's copy and 2 the store's; Carregar and Comprovantes read the same
    // numbers. An absent copy gets no row, which is what the count in Comprovantes expects.
    for (const int via : {1, 2}) {
        const QString& texto = via == 1 ? r.ViaCliente : r.ViaLoja;
        if (!Presente(texto)) continue;
        tx.Executar(QStringLiteral("insert into TB_PDV_TEF_ADM_IMP (ID_ADMIN, VIA, RESPOSTA_HASH, TEXTO, "
                                   "TEXTO_HASH) values (:I, :V, :H, :T, :TH)"),
                    {{"I", p.ID}, {"V", via}, {"H", hash}, {"T", texto}, {"TH", Sha256Hex(texto).toLower()}});
    }
    Mudar(tx, p.ID, asRespostaGravada, "RESPONDIDA_EM");
}

} // namespace

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::GravarResposta(const TPedidoAdministracaoSiTef& p,
                                                                       const TRespostaAdministracaoSiTef& r) {
    p.Validar();
    r.Validar();
    const QString hash = HashRespostaAdministracaoSiTef(HashComandoAdministracaoSiTef(p), r);
    return NoTerminal(p, false, "tef.administracao.resposta_gravada",
                      [&](TTransacao& tx, const TAdministracaoSiTef& a) {
                          if (!a.HashResposta.isEmpty()) {
                              // The same answer again changes nothing; another never replaces it.
                              if (a.HashResposta != hash) Recusar(QStringLiteral("Resposta administrativa imutavel"));
                              return;
                          }
                          // Tested after the hash, so repeating the same answer is accepted even
                          // when the row has moved on to confirmation or conclusion. A first
                          // answer needs EXECUTANDO.
                          if (a.Estado != asExecutando) Recusar(QStringLiteral("Resposta exige tentativa iniciada"));
                          GravarRespostaNa(tx, p, r, hash);
                      });
}

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::GravarRespostaRecuperada(const TPedidoAdministracaoSiTef& p,
                                                                                 const TRespostaAdministracaoSiTef& r,
                                                                                 int supervisor) {
    p.Validar();
    r.Validar();
    if (supervisor < 1) Recusar(QStringLiteral("Identifique o supervisor da regularizacao"));
    // This path serves answers found after an interruption whose confirmation is still to be made;
    // one that needs none is refused.
    if (!r.ExigeConfirmacao) Recusar(QStringLiteral("Resposta recuperada exige confirmacao pendente"));
    const QString hash = HashRespostaAdministracaoSiTef(HashComandoAdministracaoSiTef(p), r);
    return NoTerminal(p, false, "tef.administracao.resposta_recuperada",
                      [&](TTransacao& tx, const TAdministracaoSiTef& a) {
                          if (!a.HashResposta.isEmpty()) {
                              if (a.HashResposta != hash) Recusar(QStringLiteral("Resposta administrativa imutavel"));
                              return;
                          }
                          // Unlike GravarResposta, it also takes an INCERTA row, the state in
                          // which a failed attempt is left before its answer is found.
                          if (a.Estado != asExecutando && a.Estado != asIncerta)
                              Recusar(QStringLiteral("Resposta exige tentativa iniciada"));
                          tx.Executar(QStringLiteral("update TB_PDV_TEF_ADMIN set REGULARIZADA_EM = "
                                                     "CURRENT_TIMESTAMP, OPERADOR_REGULARIZACAO = :O where ID = :I"),
                                      {{"O", supervisor}, {"I", p.ID}});
                          GravarRespostaNa(tx, p, r, hash);
                      });
}

// Stores the intention to confirm, and must be committed before the gateway is called. A row found
// later in CONFIRMANDO without a sent time means the confirmation may or may not have gone out.
void TRegistroAdministracaoSiTefFireDAC::IniciarConfirmacao(const TPedidoAdministracaoSiTef& p) {
    (void)NoTerminal(p, false, "tef.administracao.confirmacao_iniciada",
                     [&](TTransacao& tx, const TAdministracaoSiTef& a) {
                         if (a.Estado != asRespostaGravada || a.HashResposta.isEmpty() ||
                             !a.Resposta.ExigeConfirmacao || !a.Resposta.Sucesso)
                             Recusar(QStringLiteral("Confirmacao exige resposta gravada e identidade bancaria"));
                         Mudar(tx, p.ID, asConfirmando, "CONFIRMANDO_EM");
                     });
}

TAdministracaoSiTef
TRegistroAdministracaoSiTefFireDAC::RegistrarConfirmacaoEnviada(const TPedidoAdministracaoSiTef& p) {
    return NoTerminal(
        p, false, "tef.administracao.confirmacao_registrada", [&](TTransacao& tx, const TAdministracaoSiTef& a) {
            if (a.Estado != asConfirmando || !a.Resposta.ExigeConfirmacao || !a.Resposta.Sucesso)
                Recusar(QStringLiteral("Retorno de confirmacao exige intencao e resposta apropriadas"));
            // The state stays CONFIRMANDO; the filled time is what Carregar turns into
            // ConfirmacaoEnviada and Concluir requires. coalesce keeps the first time when the
            // step is repeated.
            tx.Executar(QStringLiteral("update TB_PDV_TEF_ADMIN set CONFIRMACAO_ENVIADA_EM = "
                                       "coalesce(CONFIRMACAO_ENVIADA_EM, CURRENT_TIMESTAMP), ATUALIZADA_EM = "
                                       "CURRENT_TIMESTAMP where ID = :I"),
                        {{"I", p.ID}});
        });
}

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::Concluir(const TPedidoAdministracaoSiTef& p) {
    return NoTerminal(p, false, "tef.administracao.concluida", [&](TTransacao& tx, const TAdministracaoSiTef& a) {
        if (a.Estado == asConcluida) return;
        // Two ways lead to the end: a stored answer that needs no confirmation, even an
        // unsuccessful one, or a confirmation recorded as sent. An answer with CONFIRMAR = S still
        // in RESPOSTA is refused.
        const bool semConfirmacao = a.Estado == asRespostaGravada && !a.Resposta.ExigeConfirmacao;
        const bool confirmada = a.Estado == asConfirmando && a.ConfirmacaoEnviada;
        if (!semConfirmacao && !confirmada)
            Recusar(QStringLiteral("Conclusao exige resposta e confirmacao apropriadas"));
        Mudar(tx, p.ID, asConcluida, "CONCLUIDA_EM");
    });
}

void TRegistroAdministracaoSiTefFireDAC::MarcarIncerta(const TPedidoAdministracaoSiTef& p, const QString& diagnostico) {
    (void)NoTerminal(p, false, "tef.administracao.incerta", [&](TTransacao& tx, const TAdministracaoSiTef& a) {
        if (a.Estado == asSolicitada) Recusar(QStringLiteral("Nao ha tentativa administrativa iniciada"));
        // A concluded operation is not reopened by a late error, and an uncertain one keeps its
        // first diagnosis.
        if (a.Estado == asConcluida || a.Estado == asIncerta) return;
        tx.Executar(QStringLiteral("update TB_PDV_TEF_ADMIN set DIAGNOSTICO = :D where ID = :I"),
                    {{"D", Cortado(diagnostico)}, {"I", p.ID}});
        // No time column of its own is stamped. The answer and the sent time stay in the row, so
        // Comprovada can still recognise a finished operation.
        Mudar(tx, p.ID, asIncerta, nullptr);
    });
}

// Concludes on a supervisor's word that the confirmation took effect, when the row stopped in
// CONFIRMANDO. Unlike Concluir it does not require the sent time: it fills it if missing and
// records who settled the row.
TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::ConcluirConfirmacaoComprovada(const TPedidoAdministracaoSiTef& p,
                                                                                      int supervisor) {
    if (supervisor < 1) Recusar(QStringLiteral("Identifique o supervisor da regularizacao"));
    return NoTerminal(p, false, "tef.administracao.confirmacao_comprovada",
                      [&](TTransacao& tx, const TAdministracaoSiTef& a) {
                          if (a.Estado == asConcluida) return;
                          if (a.Estado != asConfirmando || !a.Resposta.ExigeConfirmacao || !a.Resposta.Sucesso)
                              Recusar(QStringLiteral("Conclusao exige confirmacao iniciada e resposta apropriadas"));
                          tx.Executar(QStringLiteral("update TB_PDV_TEF_ADMIN set CONFIRMACAO_ENVIADA_EM = "
                                                     "coalesce(CONFIRMACAO_ENVIADA_EM, CURRENT_TIMESTAMP), "
                                                     "REGULARIZADA_EM = CURRENT_TIMESTAMP, OPERADOR_REGULARIZACAO "
                                                     "= :O where ID = :I"),
                                      {{"O", supervisor}, {"I", p.ID}});
                          Mudar(tx, p.ID, asConcluida, "CONCLUIDA_EM");
                      });
}

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::RecuperarConclusao(const TPedidoAdministracaoSiTef& p,
                                                                           int operador) {
    if (operador < 1) Recusar(QStringLiteral("Identifique o operador da regularizacao"));
    return NoTerminal(p, false, "tef.administracao.regularizada", [&](TTransacao& tx, const TAdministracaoSiTef& a) {
        if (a.Estado == asConcluida) return;
        // Concludes from the journal's own evidence. An INCERTA row with an answer needing no
        // confirmation passes; one whose confirmation has no sent time does not, and goes through
        // the supervised steps.
        if (!a.Comprovada())
            Recusar(QStringLiteral(
                "Sem comprovacao local suficiente; confira o resultado na adquirente sem repetir a chamada"));
        tx.Executar(QStringLiteral("update TB_PDV_TEF_ADMIN set REGULARIZADA_EM = CURRENT_TIMESTAMP, "
                                   "OPERADOR_REGULARIZACAO = :O where ID = :I"),
                    {{"O", operador}, {"I", p.ID}});
        Mudar(tx, p.ID, asConcluida, "CONCLUIDA_EM");
    });
}

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::LiberarSupervisionada(const TPedidoAdministracaoSiTef& p,
                                                                              int supervisor,
                                                                              const QString& referencia) {
    if (supervisor < 1) Recusar(QStringLiteral("Identifique o supervisor da liberacao"));
    const QString ref = referencia.trimmed();
    // Measured after trimming, so blanks do not help reach the 8 characters.
    if (ref.size() < 8) Recusar(QStringLiteral("Informe a referencia da adquirente (ao menos 8 caracteres)"));
    return Liberar(p, supervisor, QStringLiteral("Liberada sob supervisao; referencia da adquirente: ") + ref,
                   "tef.administracao.liberada");
}

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::LiberarDesfeita(const TPedidoAdministracaoSiTef& p,
                                                                        int supervisor, const QString& documento) {
    if (supervisor < 1) Recusar(QStringLiteral("Identifique o supervisor da liberacao"));
    if (documento.trimmed().isEmpty()) Recusar(QStringLiteral("Informe o documento desfeito na CliSiTef"));
    return Liberar(p, supervisor,
                   QStringLiteral("Desfeita na CliSiTef sob supervisao; documento da CliSiTef: ") + documento.trimmed(),
                   "tef.administracao.desfeita");
}

// Common end of both releases. The operation stays INCERTA, as its outcome is still not proven,
// but with REGULARIZADA_EM filled it no longer blocks the terminal. The same id still cannot start
// again, since Iniciar demands SOLICITADA.
TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::Liberar(const TPedidoAdministracaoSiTef& p, int supervisor,
                                                                const QString& linha, const char* ponto) {
    // An operation still running in this process also looks pending in the table. Releasing it
    // would free the terminal while the library's call is open.
    if (AdministracaoSiTefEmCurso())
        Recusar(QStringLiteral("Administracao SiTef em curso neste processo; aguarde antes de liberar"));
    return NoTerminal(p, false, ponto, [&](TTransacao& tx, const TAdministracaoSiTef& a) {
        // Not started, concluded or already released rows have nothing to release. Proven ones are
        // sent to RecuperarConclusao, so a known result is not filed as uncertain.
        if (!a.Pendente()) Recusar(QStringLiteral("Operacao administrativa nao exige liberacao"));
        if (a.Comprovada()) Recusar(QStringLiteral("Operacao administrativa comprovada; recupere a conclusao"));
        tx.Executar(QStringLiteral("update TB_PDV_TEF_ADMIN set DIAGNOSTICO = :D, REGULARIZADA_EM = CURRENT_TIMESTAMP, "
                                   "OPERADOR_REGULARIZACAO = :O where ID = :I"),
                    {{"D", Cortado(a.Diagnostico.isEmpty() ? linha : linha + QStringLiteral(" | ") + a.Diagnostico)},
                     {"O", supervisor},
                     {"I", p.ID}});
        Mudar(tx, p.ID, asIncerta, nullptr);
    });
}

QList<TViaAdministracaoSiTef> TRegistroAdministracaoSiTefFireDAC::Comprovantes(const QString& id, int terminal) {
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    return Comprovantes(tx, id, terminal);
}

QList<TViaAdministracaoSiTef> TRegistroAdministracaoSiTefFireDAC::Comprovantes(TTransacao& tx, const QString& id,
                                                                               int terminal) {
    // Carregar verifies the row and its copies first; the second query then adds the print state
    // and creation time of each copy. Copies are handed to the terminal that ran the operation and
    // to no other.
    const TAdministracaoSiTef a = Carregar(tx, id);
    if (a.Pedido.Terminal != terminal) Recusar(QStringLiteral("Comprovantes de outro terminal"));
    QList<TViaAdministracaoSiTef> vias;
    TResultado r = tx.Consultar(QStringLiteral("select VIA, TEXTO, RESPOSTA_HASH, ESTADO, CRIADA_EM from "
                                               "TB_PDV_TEF_ADM_IMP where ID_ADMIN = :I order by VIA"),
                                {{"I", id}});
    while (r.Proximo()) {
        TViaAdministracaoSiTef v;
        v.Administracao = id;
        v.Via = r.Inteiro("VIA");
        v.Texto = r.Texto("TEXTO");
        v.HashResposta = r.Texto("RESPOSTA_HASH");
        v.Estado = r.Texto("ESTADO");
        v.CriadaEm = r.DataHora("CRIADA_EM");
        v.Terminal = a.Pedido.Terminal;
        v.OperacaoConcluida = a.Estado == asConcluida;
        const QString* esperado = v.Via == 1 ? &a.Resposta.ViaCliente : v.Via == 2 ? &a.Resposta.ViaLoja : nullptr;
        // Each row must agree with the verified answer in text and hash, and its number must be 1
        // or 2.
        if (!esperado || !Presente(*esperado) || *esperado != v.Texto || v.HashResposta != a.HashResposta)
            Recusar(QStringLiteral("Projecao da via administrativa diverge da resposta"));
        vias.append(v);
    }
    // An answer with both copies needs two rows, one with a single copy needs one. This catches a
    // row that is missing or doubled.
    if (vias.size() != int(Presente(a.Resposta.ViaCliente)) + int(Presente(a.Resposta.ViaLoja)))
        Recusar(QStringLiteral("Vias administrativas incompletas"));
    return vias;
}

// ---- One opening of the menu -----------------------------------------------------------------

TCoordenadorAdministracaoSiTef::TCoordenadorAdministracaoSiTef(std::shared_ptr<IRegistroAdministracaoSiTef> registro,
                                                               std::shared_ptr<IGatewayAdministracaoSiTef> gateway)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)) {
    if (!FRegistro || !FGateway) throw EArgumentNilException(QStringLiteral("Registro/Gateway"));
}

// Takes one request from start to conclusion, checking after each step that the journal returned
// the same request in the expected state. Calling it again with a concluded request returns the
// stored answer without touching the gateway; any other started request is refused.
TAdministracaoSiTef TCoordenadorAdministracaoSiTef::Executar(const TPedidoAdministracaoSiTef& p) {
    p.Validar();
    TAdministracaoSiTef a = FRegistro->Solicitar(p);
    ExigirMesmoPedido(a, p);
    if (a.Estado == asConcluida) {
        a.Resposta.Validar();
        return a;
    }
    if (a.Estado != asSolicitada)
        Recusar(QStringLiteral("Operacao administrativa iniciada exige conciliacao; nao repetir o menu"));
    // Left outside the try: the gateway has not been called yet, so a refusal here, such as
    // another pending operation, must not mark this request uncertain.
    a = FRegistro->Iniciar(p);
    ExigirMesmoPedido(a, p);
    if (a.Estado != asExecutando) Recusar(QStringLiteral("Intencao administrativa nao confirmada"));
    try {
        const TRespostaAdministracaoSiTef r = FGateway->Executar(p);
        r.Validar();
        // The answer is stored before anything is confirmed, so its identity survives if the
        // confirmation is interrupted. The comparison below makes sure the stored answer is the
        // one received.
        a = FRegistro->GravarResposta(p, r);
        ExigirMesmoPedido(a, p);
        if (a.Estado != asRespostaGravada || !(a.Resposta == r))
            Recusar(QStringLiteral("Resposta administrativa nao confirmada no registro"));
        if (r.ExigeConfirmacao) {
            // The order matters: intention, call, record of the call. A stop between the first two
            // or the last two leaves CONFIRMANDO without a sent time, which Concluir does not
            // accept.
            FRegistro->IniciarConfirmacao(p);
            FGateway->Confirmar(p, r);
            a = FRegistro->RegistrarConfirmacaoEnviada(p);
            ExigirMesmoPedido(a, p);
            if (a.Estado != asConfirmando || !a.ConfirmacaoEnviada)
                Recusar(QStringLiteral("Retorno da confirmacao administrativa nao persistido"));
        }
        a = FRegistro->Concluir(p);
        ExigirMesmoPedido(a, p);
        if (a.Estado != asConcluida) Recusar(QStringLiteral("Conclusao administrativa nao confirmada"));
        return a;
    } catch (const std::exception& e) {
        const QString mensagem = Kestro::MensagemExcecao(e);
        try {
            FRegistro->MarcarIncerta(p, mensagem);
        } catch (const std::exception& f) {
            // If the marking fails too, both messages are joined, so the first cause is not lost
            // behind the second. The row then keeps its last committed state.
            throw EAdministracaoSiTef(
                mensagem + QStringLiteral(" | Falha ao registrar a situacao incerta da administracao SiTef: ") +
                Kestro::MensagemExcecao(f));
        }
        // Rethrows the original exception with its type once the uncertainty is stored; the caller
        // sees why the operation stopped.
        throw;
    }
}

} // namespace Kestro::PDV::TEF
