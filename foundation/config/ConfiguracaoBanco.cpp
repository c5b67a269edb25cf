#include "foundation/config/ConfiguracaoBanco.h"

#include "foundation/database/ErroBanco.h"

namespace Kestro::PDV::Configuracao {

using BancoDados::TOpcoesTransacao;
using BancoDados::TTransacao;

namespace {

const QString SqlLerValor = QStringLiteral(
    "select TIPO, VALOR from TB_PDV_CONFIGURACAO where ID_TERMINAL = :TERMINAL and GRUPO = :GRUPO and CHAVE = :CHAVE");

TValorConfiguracaoPDV Valor(const QString& grupo, const QString& chave, const QString& tipo, const QString& valor) {
    if (tipo.size() != 1) throw EInvalidOpException(QStringLiteral("Tipo de configuracao divergente"));
    return TValorConfiguracaoPDV::Criar(grupo, chave, tipo.at(0), valor);
}

} // namespace

TConfiguracaoBancoPDV::TConfiguracaoBancoPDV(BancoDados::TConexao* conexao, int terminal)
    : FConexao(conexao), FTerminal(terminal) {
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    if (terminal < 1 || terminal > 999) throw EArgumentException(QStringLiteral("Terminal de configuracao invalido"));
}

void TConfiguracaoBancoPDV::ExigirConexao(bool semTransacao) const {
    if (!FConexao->Aberta()) throw EInvalidOpException(QStringLiteral("Banco de configuracoes desconectado"));
    if (semTransacao && FConexao->EmTransacao())
        throw EInvalidOpException(QStringLiteral("Configuracao exige conexao sem transacao ativa"));
}

void TConfiguracaoBancoPDV::Carregar(QHash<QString, QString>& destino) const {
    ExigirConexao(true);
    QHash<QString, QString> linhas;
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    auto r = tx.Consultar(QStringLiteral("select GRUPO, CHAVE, TIPO, VALOR from TB_PDV_CONFIGURACAO where ID_TERMINAL = :TERMINAL"),
                          {{QStringLiteral("TERMINAL"), FTerminal}});
    while (r.Proximo()) {
        const TValorConfiguracaoPDV v = Valor(r.Texto(u"GRUPO"), r.Texto(u"CHAVE"), r.Texto(u"TIPO"), r.Texto(u"VALOR"));
        ValidarValorConfiguracao(v);
        linhas.insert(v.Identificador(), v.Valor);
    }
    tx.Confirmar();
    destino = std::move(linhas);
}

QString TConfiguracaoBancoPDV::Ler(const QString& grupo, const QString& chave, QChar tipo, const QString& padrao) const {
    const TValorConfiguracaoPDV pedido = TValorConfiguracaoPDV::Criar(grupo, chave, tipo, padrao);
    ValidarValorConfiguracao(pedido);
    ExigirConexao(true);
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto linha = tx.ConsultarRegistro(SqlLerValor, {{QStringLiteral("TERMINAL"), FTerminal},
                                                          {QStringLiteral("GRUPO"), pedido.Grupo},
                                                          {QStringLiteral("CHAVE"), pedido.Chave}});
    tx.Confirmar();
    if (!linha) return padrao;
    if (linha->Texto(u"TIPO") != QString(tipo))
        throw EInvalidOpException(QStringLiteral("Tipo persistido de configuracao divergente"));
    const TValorConfiguracaoPDV armazenado = TValorConfiguracaoPDV::Criar(grupo, chave, tipo, linha->Texto(u"VALOR"));
    ValidarValorConfiguracao(armazenado);
    return armazenado.Valor;
}

std::vector<TValorConfiguracaoPDV> TConfiguracaoBancoPDV::LerGrupo(const QString& grupo) const {
    ExigirConexao(true);
    std::vector<TValorConfiguracaoPDV> valores;
    TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    auto r = tx.Consultar(QStringLiteral("select CHAVE, TIPO, VALOR from TB_PDV_CONFIGURACAO "
                                         "where ID_TERMINAL = :TERMINAL and GRUPO = :GRUPO order by CHAVE"),
                          {{QStringLiteral("TERMINAL"), FTerminal}, {QStringLiteral("GRUPO"), grupo.trimmed().toUpper()}});
    while (r.Proximo()) valores.push_back(Valor(grupo, r.Texto(u"CHAVE"), r.Texto(u"TIPO"), r.Texto(u"VALOR")));
    tx.Confirmar();
    return valores;
}

void TConfiguracaoBancoPDV::GravarLote(const std::vector<TValorConfiguracaoPDV>& valores, bool somenteAusentes) {
    for (const auto& v : valores) ValidarValorConfiguracao(v);
    ExigirConexao(true);
    TTransacao tx = FConexao->IniciarTransacao();
    Gravar(tx, valores, somenteAusentes);
    tx.Confirmar();  // any error before leaves the transaction to roll back
}

void TConfiguracaoBancoPDV::GravarNaTransacao(TTransacao& transacao, const std::vector<TValorConfiguracaoPDV>& valores) {
    ExigirConexao(false);
    if (!transacao.Ativa()) throw EInvalidOpException(QStringLiteral("Transacao da central nao iniciada"));
    for (const auto& v : valores) ValidarValorConfiguracao(v);
    Gravar(transacao, valores, false);
}

void TConfiguracaoBancoPDV::Gravar(TTransacao& tx, const std::vector<TValorConfiguracaoPDV>& valores, bool somenteAusentes) {
    auto ler = tx.Preparar(SqlLerValor);
    auto inserir = tx.Preparar(QStringLiteral(
        "insert into TB_PDV_CONFIGURACAO (ID_TERMINAL, GRUPO, CHAVE, TIPO, VALOR) values (:TERMINAL, :GRUPO, :CHAVE, :TIPO, :VALOR)"));
    auto atualizar = tx.Preparar(QStringLiteral(
        "update TB_PDV_CONFIGURACAO set VALOR = :VALOR, REVISAO = REVISAO + 1, ALTERADO_EM = current_timestamp "
        "where ID_TERMINAL = :TERMINAL and GRUPO = :GRUPO and CHAVE = :CHAVE"));
    for (const auto& v : valores) {
        for (auto* c : {&ler, &inserir, &atualizar}) {
            c->Definir(QStringLiteral("TERMINAL"), FTerminal);
            c->Definir(QStringLiteral("GRUPO"), v.Grupo);
            c->Definir(QStringLiteral("CHAVE"), v.Chave);
        }
        if (ler.Executar() == 0) {
            inserir.Definir(QStringLiteral("TIPO"), QString(v.Tipo));
            inserir.Definir(QStringLiteral("VALOR"), v.Valor);
            try {
                inserir.Executar();
            } catch (const BancoDados::EBancoDados& e) {
                // Another process created the row meanwhile: the import keeps it.
                if (!somenteAusentes || !(e.ViolacaoChaveUnica() || e.ConflitoBloqueio())) throw;
            }
            continue;
        }
        if (ler.Retorno().Texto(u"TIPO") != QString(v.Tipo))
            throw EInvalidOpException(QStringLiteral("Tipo persistido de configuracao divergente"));
        if (!somenteAusentes && ler.Retorno().Texto(u"VALOR") != v.Valor) {
            atualizar.Definir(QStringLiteral("VALOR"), v.Valor);
            atualizar.Executar();
        }
    }
}

} // namespace Kestro::PDV::Configuracao
