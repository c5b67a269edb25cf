#include "payments/tef/AdministracaoSiTef.h"

#include <QUuid>

#include "foundation/core/Hash.h"
#include "foundation/database/Transacao.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::TEF {

using namespace BancoDados;

namespace {

[[noreturn]] void Recusar(const QString& texto) { throw EAdministracaoSiTef(texto); }

bool SomenteDigitos(const QString& t) {
    for (const QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool Presente(const QString& via) { return !via.isEmpty(); }

const char* const Estados[] = {"SOLICITADA", "EXECUTANDO", "RESPOSTA", "CONFIRMANDO", "CONCLUIDA", "INCERTA"};

QString SN(bool v) { return v ? QStringLiteral("S") : QStringLiteral("N"); }

} // namespace

void TPedidoAdministracaoSiTef::Validar() const {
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
    for (const QString* via : {&ViaCliente, &ViaLoja})
        if (Presente(*via) && via->trimmed().isEmpty()) Recusar(QStringLiteral("Via administrativa sem conteudo"));
    if (Conteudo.trimmed().isEmpty()) Recusar(QStringLiteral("Resposta administrativa vazia"));
    if (ExigeConfirmacao &&
        (!Sucesso || Rede.trimmed().isEmpty() || NSU.trimmed().isEmpty() || Documento.trimmed().isEmpty()))
        Recusar(QStringLiteral("Resposta sem identidade para confirmacao bancaria"));
}

QString TextoEstadoAdministracaoSiTef(TEstadoAdministracaoSiTef estado) {
    return QString::fromLatin1(Estados[static_cast<int>(estado)]);
}

bool EstadoAdministracaoSiTefDeTexto(const QString& texto, TEstadoAdministracaoSiTef& estado) {
    for (int i = 0; i < 6; ++i)
        if (texto == QLatin1String(Estados[i])) {
            estado = static_cast<TEstadoAdministracaoSiTef>(i);
            return true;
        }
    return false;
}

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

TAdministracaoSiTef TRegistroAdministracaoSiTefFireDAC::Carregar(TTransacao& tx, const QString& id) {
    const auto r = tx.ConsultarRegistro(
        QStringLiteral(
            "select ID, CNPJ, TERMINAL, OPERADOR, ROTA, COMANDO_HASH, ESTADO, SUCESSO, CONFIRMAR, REDE, NSU, "
            "DOCUMENTO, CONTEUDO, RESPOSTA_HASH, DIAGNOSTICO, CONFIRMACAO_ENVIADA_EM, CRIADA_EM from "
            "TB_PDV_TEF_ADMIN where ID = :I"),
        {{"I", id}});
    if (!r) Recusar(QStringLiteral("Administracao nao encontrada"));
    TAdministracaoSiTef a;
    a.Pedido.ID = r->Texto("ID");
    a.Pedido.CNPJ = r->Texto("CNPJ");
    a.Pedido.Terminal = r->Inteiro("TERMINAL");
    a.Pedido.Operador = r->Inteiro("OPERADOR");
    a.Pedido.Rota = r->Texto("ROTA");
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
    if (r->Nulo("RESPOSTA_HASH")) {
        if (a.Estado == asRespostaGravada || a.Estado == asConfirmando || a.Estado == asConcluida)
            Recusar(QStringLiteral("Resposta administrativa ausente"));
        return a;
    }
    const QString hash = r->Texto("RESPOSTA_HASH");
    if (r->Nulo("SUCESSO") || r->Nulo("CONFIRMAR"))
        Recusar(QStringLiteral("Indicadores da resposta administrativa ausentes"));
    TRespostaAdministracaoSiTef& resposta = a.Resposta;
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
    while (r.Proximo())
        ids.append(r.Texto("ID"));
    QList<TAdministracaoSiTef> lista;
    for (const QString& id : ids)
        lista.append(Carregar(tx, id));
    return lista;
}

} // namespace Kestro::PDV::TEF
